// The update table against plain code doing the same work, one thread:
//   BM_ValueDispatchVersusLoop/N  a fixed-point value handed to a category of N objects (1, 10,
//                                 100), as during a slider drag, against a plain loop over a
//                                 vector of the same objects calling the same operation
//   BM_NameLookupsVersusMap       every name of the name-to-category and name-to-command tables
//                                 looked up by the hashed lookups, against a std::map of the
//                                 same rows
// Counters: ns per object (or per name) of ours, and our time over the peer's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "commands/legacy/NameTables.h"
#include "palettes/classic/UpdateTable.h"

namespace {

double elapsed(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// An object that keeps the value it is given, as a slider readout would before drawing.
struct Shows : palette_obj {
    void SetFixed(long v, bool) override { value = v; }
    long value = 0;
};

void BM_ValueDispatchVersusLoop(benchmark::State& state) {
    const int n = int(state.range(0));
    constexpr short kCategory = 300;
    init_update_table();
    std::vector<Shows> objects(static_cast<size_t>(n));
    std::vector<palette_obj*> plain;
    for (Shows& o : objects) {
        update_table_manager(true, kCategory, &o);
        plain.push_back(&o);
    }
    constexpr int kRounds = 1000;
    double ours = 0, peer = 0;
    long v = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) update_fixed_dispatcher(kCategory, ++v, false);
        ours += elapsed(t0);
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            ++v;
            for (palette_obj* o : plain) o->SetFixed(v, false);
        }
        peer += elapsed(t0);
        benchmark::DoNotOptimize(objects.back().value);
    }
    state.counters["ns_per_object"] = ours * 1e9 / (double(state.iterations()) * kRounds * n);
    state.counters["time_ours_over_loop"] = ours / peer;
    init_update_table();
}
BENCHMARK(BM_ValueDispatchVersusLoop)->Arg(1)->Arg(10)->Arg(100);

void BM_NameLookupsVersusMap(benchmark::State& state) {
    std::vector<std::string> names;
    std::map<std::string, short> categories, commands;
    for (unsigned i = 0; i < kNameToCategoryCount; ++i) {
        names.emplace_back(kNameToCategory[i].name);
        categories.emplace(kNameToCategory[i].name, kNameToCategory[i].number);
    }
    for (unsigned i = 0; i < kNameToCommandCount; ++i) {
        names.emplace_back(kNameToCommand[i].name);
        commands.emplace(kNameToCommand[i].name, kNameToCommand[i].number);
    }
    double ours = 0, peer = 0;
    long sum = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (const std::string& name : names) sum += NameToCategory(name.c_str()) + NameToCommand(name.c_str());
        ours += elapsed(t0);
        t0 = std::chrono::steady_clock::now();
        for (const std::string& name : names) {
            // As the hashed lookups are given them: C strings.
            const std::string key(name.c_str());
            auto c = categories.find(key);
            auto m = commands.find(key);
            sum += (c == categories.end() ? -1 : c->second) + (m == commands.end() ? -1 : m->second);
        }
        peer += elapsed(t0);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["ns_per_name"] = ours * 1e9 / (double(state.iterations()) * double(names.size()) * 2);
    state.counters["time_ours_over_map"] = ours / peer;
}
BENCHMARK(BM_NameLookupsVersusMap);

}  // namespace
