// A 1000 x 1000 JPEG export through the pack suite (the composite below a layer gathered into
// a new picture, written beside its name and renamed into place), against the program's JPEG
// writer called directly on a ready picture of the same pixels, timed in turn in every
// iteration. "ours_over_peer" is the suite's time over the writer's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/hosts/PluginsHost.h"
#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "color/management/CMDocument.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/formats/jpeg/JPEGFormat.h"
#include "fileio/formats/jpeg/JPEGOptions.h"
#include "tests/support/platform/MemoryTesting.h"
#include "plugins/host/PackSuites.h"

namespace {

// Builds a layered document and a flat picture with the same colours, then exports each to JPEG in
// turn and compares the times. The first call of setting() makes both and keeps them for the life
// of the process; the benchmark borrows them, sums the time of each side over the iterations and
// reports the two sums. Both sides write into the one folder held in Setting.
constexpr short kSide = 1000;

struct Setting {
    canvas* doc = nullptr;
    layer* top = nullptr;
    canvas* ready = nullptr;  // the writer's own picture of the same pixels
    std::string folder;
};

Setting& setting() {
    static Setting* s = [] {
        auto* st = new Setting;
        TestSetPhysicalMemorySize(1L << 30);
        RIP_init();
        RIP_pool()->SetPhysicalMemoryUsage(50);
        composite_init();
        // Static because its address is handed over and must outlive this lambda. It starts as a
        // copy of the current services, so only the two entries set below differ, and they pair
        // new with delete.
        static DocumentServices with_records;
        with_records = document_services();
        with_records.create_cm_document = []() -> CMDocument* { return new CMDocument; };
        with_records.destroy_cm_document = [](CMDocument* d) { delete d; };
        install_document_services(&with_records);
        install_plugin_material_and_pack_services();
        char folder[] = "/tmp/pack-bench-XXXXXX";
        st->folder = mkdtemp(folder) ? folder : "/tmp";
        st->doc = make_picture(kSide, kSide, TKVStringUTF8(""), 0x00FFFFFF, false);
        st->ready = make_picture(kSide, kSide, TKVStringUTF8((st->folder + "/direct.jpg").c_str()), 0x00FFFFFF, false);
        canvas::main_buffer = st->doc;
        layer* art = make_picture_scrap(kSide, kSide, 0xFF000000u);
        art->bounds = Rect{0, 0, kSide, kSide};
        art->opacity = 0xFFFF;
        std::vector<UInt32> row(kSide);
        for (short y = 0; y < kSide; ++y) {
            // Red follows x and green follows y, each wrapping at 256: x = 300, y = 5 gives
            // 0xFF2C0540, since 300 & 0xFF is 44 (0x2C).
            for (short x = 0; x < kSide; ++x) row[size_t(x)] = 0xFF000000u | UInt32(x & 0xFF) << 16 | UInt32(y & 0xFF) << 8 | 0x40;
            RIP_pb_put(art->pd, y, 0, kSide, row.data());
            // Masked only after the layer has taken its row: 0xFF2C0540 becomes 0x002C0540, so the
            // two pictures share their colours and differ in the high byte alone.
            for (UInt32& p : row) p &= 0x00FFFFFFu;
            RIP_pb_put(st->ready->pd, y, 0, kSide, row.data());
        }
        st->doc->AppendChild(art);
        // Appended after the art, so that the export, which gathers what lies below the layer it
        // is given, has the art to gather.
        st->top = make_picture_scrap(kSide, kSide, 0xFF000000u);
        st->top->bounds = Rect{0, 0, kSide, kSide};
        st->top->opacity = 0xFFFF;
        st->doc->AppendChild(st->top);
        set_JPEG_options(0.8f, 0.0f, false);
        return st;
    }();
    // Outside the lambda, so later calls also make this document the main buffer again.
    canvas::main_buffer = s->doc;
    return *s;
}

void BM_PackJPEGExportRatio(benchmark::State& state) {
    Setting& s = setting();
    const ZVTLumivarPackSuite* pack = zvtLumivarPackInit();
    // A Pascal string: the length 6, then six letters. The length is in octal because a hex escape
    // would run on into the "e" of "export".
    const unsigned char name[] = "\006export";
    // The far corner is the last pixel, 999, not one past it.
    const PackRect part{0, 0, kSide - 1, kSide - 1};
    // The folder is removed at the end of a run while setting() keeps its path, so a repeated run
    // has to make it again.
    std::filesystem::create_directories(s.folder);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        AIErr e = kNoErr;
        ours += nanoseconds([&] { e = pack->ExportPicture(s.top, s.folder.c_str(), name, kPackJPEG, &part); });
        // This ends the loop only at its next turn; the writer below is still timed in this pass.
        if (e != kNoErr) state.SkipWithError("the export failed");
        short w = 0;
        peer += nanoseconds([&] { w = create_JPEG(s.ready, false, s.ready->getFileName()); });
        if (w != 0) state.SkipWithError("the writer failed");
    }
    // Nothing of the run stays behind.
    std::error_code ignored;
    std::filesystem::remove_all(s.folder, ignored);
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(BM_PackJPEGExportRatio)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(10));

}  // namespace
