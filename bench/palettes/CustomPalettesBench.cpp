// The custom palettes file, one thread, 50 palettes of 40 buttons (30 picture buttons of 34 x 34
// icons and 10 menu commands each):
//   BM_SaveCustomPalettes  the palettes written to the default file, replaced whole, as quitting
//                          writes them, against writing and replacing the same bytes
//   BM_LoadCustomPalettes  the default file read back into palettes without windows, as start-up
//                          reads it, against reading the same bytes
// Counters: ours_ns and peer_ns per round and ours_over_peer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/OursOverPeer.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/CustomPalettes.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/commands/CustomPalCommands.h"
#include "platform/files/FileReplacement.h"

namespace {

using namespace Vexlo::Lumivar::Commands;
namespace fs = std::filesystem;

constexpr int kPalettes = 50, kPictures = 30, kMenus = 10;

// Both benchmarks share this path. The services' user_folder reads it each time it is called, so
// set_up assigns it before installing the services, and tear_down removes the folder only after
// uninstalling them.
std::string g_folder;

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void set_up() {
    // The process id keeps two bench processes running at once from writing to the same folder.
    // Within one process both benchmarks use the same path, one after the other, and tear_down
    // empties it in between.
    g_folder = (fs::temp_directory_path() / ("custom-palettes-bench-" + std::to_string(::getpid()))).string();
    fs::create_directories(g_folder);
    // Static, because install_custom_palette_services is given its address and set_up returns
    // before the palettes are saved or loaded. It is built once. The lambda captures nothing and
    // looks up g_folder at call time, so a second set_up needs no new object.
    static const CustomPalettes::CustomPaletteServices services = [] {
        CustomPalettes::CustomPaletteServices s;
        s.user_folder = [] { return g_folder + "/"; };
        return s;
    }();
    CustomPalettes::install_custom_palette_services(&services);
    set_palette_windows_enabled(true);
    init_update_table();
    install_score_card_palettes();
    // Runs after install_score_card_palettes, so whatever that call left in the slots below
    // kFirstCustomSection is replaced by null before the custom cards are made.
    for (long i = 0; i < kFirstCustomSection; ++i) CScoreCardMgr::SetAt(i, nullptr);
    for (int p = 0; p < kPalettes; ++p) {
        score_card_object* card = CustomPalettes::Create(Rect{100, 100, 300, 300}, -1, nullptr, 64, true);
        for (int b = 0; b < kPictures; ++b) {
            auto* c = new CCmdSetPaper("Paper Library", "Paper " + std::to_string(b), "Paper " + std::to_string(b));
            Handle icon = NewPictureBlock(34, 34);
            // The pixels start 8 bytes into the block the handle points to. The product is
            // unsigned and wraps at 32 bits, and the shift leaves 24 bits, so the OR keeps the top
            // byte at 0xFF. For k = 1 the product is 0x9E3779B1 and the pixel 0xFF9E3779.
            for (int k = 0; k < 34 * 34; ++k) reinterpret_cast<UInt32*>(*icon + 8)[k] = UInt32(0xFF000000u | (k * 2654435761u >> 8));
            c->SetIcon(icon);
            // Four buttons to a row: b = 29 lands in column 1 of row 7, so the last row holds two.
            c->column = short(b % 4);
            c->row = short(b / 4);
            c->width = 1;
            CustomPalettes::AddObjectButton(card, c);
        }
        for (int m = 0; m < kMenus; ++m) {
            // Pascal strings: the first byte is the length, written in octal. \3 counts "All", and
            // \016 is 14, the length of "MenuSelect|All". Changing the text means changing that
            // byte too.
            const unsigned char label[] = "\3All", command[] = "\016MenuSelect|All";
            CustomPalettes::AddMenuCommand(card, label, label, command);
        }
    }
}

void tear_down() {
    CustomPalettes::DeleteAllPalettes();
    dispose_all_palettes();
    CScoreCardMgr::RemoveAll();
    CustomPalettes::install_custom_palette_services(nullptr);
    fs::remove_all(g_folder);
}

// Binary mode keeps the byte count exact for the peer. A file that cannot be opened gives an empty
// string, not an error.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void BM_SaveCustomPalettes(benchmark::State& state) {
    set_up();
    // This untimed save creates the default file, so each timed save replaces an existing one, and
    // it supplies the bytes that the peer writes.
    CustomPalettes::SaveCustomPalettes();
    const std::string bytes = read_all(CustomPalettes::GetDefaultFileName());
    const std::string peerPath = g_folder + "/peer.pal";
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CustomPalettes::SaveCustomPalettes());
        ours += since(t0);
        t0 = std::chrono::steady_clock::now();
        FSFileReplacement file(peerPath);
        // The chain stops at the first step that fails: nothing is written unless Begin succeeds,
        // and Commit is reached only after a full Write.
        benchmark::DoNotOptimize(file.Begin() == noErr && file.Write(bytes.data(), bytes.size()) == noErr &&
                                 file.Commit() == noErr);
        peer += since(t0);
    }
    state.counters["bytes"] = double(bytes.size());
    report_ours_over_peer(state, ours, peer);
    tear_down();
}
BENCHMARK(BM_SaveCustomPalettes)->Unit(benchmark::kMillisecond);

void BM_LoadCustomPalettes(benchmark::State& state) {
    set_up();
    CustomPalettes::SaveCustomPalettes();
    const std::string path = CustomPalettes::GetDefaultFileName();
    // The palettes are on disk by now. Dropping them from memory makes the first timed load start
    // with none, as the later ones do.
    CustomPalettes::DeleteAllPalettes();
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        CustomPalettes::LoadCustomPalettes(nullptr);
        ours += since(t0);
        // The count must be exactly 50, which catches both a short read and palettes left over
        // from an earlier round. The check comes after ours has been summed, so it costs the
        // measurement nothing.
        if (CustomPalettes::Palettes().size() != size_t(kPalettes)) state.SkipWithError("the palettes did not read back");
        state.PauseTiming();
        // Emptied again for the next round's load. Pausing stops only the library's clock; the
        // ours and peer sums leave the deletion out because it falls between their two spans.
        CustomPalettes::DeleteAllPalettes();
        state.ResumeTiming();
        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(read_all(path));
        peer += since(t0);
    }
    report_ours_over_peer(state, ours, peer);
    tear_down();
}
BENCHMARK(BM_LoadCustomPalettes)->Unit(benchmark::kMillisecond);

}  // namespace
