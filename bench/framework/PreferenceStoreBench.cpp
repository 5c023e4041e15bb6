// Initialising P persistent sources from a preference file of N entries, P of 16 and 128 and N
// of 100, 1,000 and 10,000: the store's typed read (Read<short> through the serializer, which
// evaluates the path twice, for its existence and for its text), against libxml2's XPath
// evaluation of the text path once per source over the same file, and a direct TinyXML walk as
// the floor. Each source is timed in turn in every iteration, so that a shared machine's load
// falls on all alike. Counters:
//   ours_over_libxml2, ours_over_walk   our time over the peer's and over the walk's
//   ours_us_per_source                  which grows with N (each read walks the whole file)
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/SmokeRun.h"
#include "bench/framework/PreferenceFiles.h"
#include "core/KVCharacters.h"
#include "framework/data/DataSourceSerializer.h"

#if LUMIVAR_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#endif

static void BM_PersistentSourcesInitialised(benchmark::State& state) {
    const int p = int(state.range(0)), n = int(state.range(1));
    const std::string path = write_preferences(n);
    Vexlo::Lumivar::Framework::DataSourceSerializer prefs(utf8_to_w(path));
    TiXmlDocument doc;
    doc.LoadFile(path.c_str());
    const TiXmlElement* root = doc.RootElement();
    if (!root) {
        state.SkipWithError("the preference file did not load");
        return;
    }
    std::vector<std::string> names;
    for (int s = 0; s < p; ++s) names.push_back(entry_name(int((long long)s * (n - 1) / (p - 1))));
    std::vector<std::wstring> wide;
    for (const std::string& name : names) wide.push_back(utf8_to_w(name));
#if LUMIVAR_HAVE_LIBXML2
    xmlDocPtr peer = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    xmlXPathContextPtr context = peer ? xmlXPathNewContext(peer) : nullptr;
    if (!context) {
        state.SkipWithError("libxml2 did not load the file");
        return;
    }
#endif
    double ours = 0, theirs = 0, floor = 0;
    bool same = true;
    for (auto _ : state) {
        for (size_t s = 0; s < names.size(); ++s) {
            short value = 0;
            bool found = false;
            ours += seconds([&] { found = prefs.Read(wide[s], value); });
            std::string c;
            floor += seconds([&] { c = walk(root, names[s]); });
            same = same && found && std::to_string(value) == c;
#if LUMIVAR_HAVE_LIBXML2
            std::string b;
            const std::string expression = read_path(names[s]);
            theirs += seconds([&] { b = libxml2_first_text(context, expression); });
            same = same && b == c;
#endif
        }
    }
#if LUMIVAR_HAVE_LIBXML2
    xmlXPathFreeContext(context);
    xmlFreeDoc(peer);
    state.counters["ours_over_libxml2"] = ours / theirs;
#endif
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    if (!same) state.SkipWithError("the reads disagree");
    state.counters["ours_over_walk"] = ours / floor;
    state.counters["ours_us_per_source"] = 1e6 * ours / double(state.iterations() * p);
}
BENCHMARK(BM_PersistentSourcesInitialised)
    ->ArgsProduct({{16, 128}, {100, 1000, 10000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(2));
