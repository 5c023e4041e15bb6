// The preference store's read path, /preferences/datasource[@name='…']/text(), on preference
// files of 100, 1,000 and 10,000 entries: our evaluator over the TinyXML document, against
// libxml2's XPath evaluation of the same expressions over the same file, and a direct TinyXML
// walk over the children as the floor. Each read is timed in turn in every iteration, so that a
// shared machine's load falls on all alike. Counters:
//   ours_over_libxml2, ours_over_walk   our time over the peer's and over the walk's (lower is better)
//   libxml2_over_walk
//   ours_us_per_read
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <tinyxml.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/SmokeRun.h"
#include "bench/framework/PreferenceFiles.h"
#include "framework/xml/XPathProcessor.h"

#if LUMIVAR_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#endif

namespace {

constexpr int kReads = 16;

}  // namespace

static void BM_PreferenceReadInTurn(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string path = write_preferences(n);
    TiXmlDocument doc;
    if (!doc.LoadFile(path.c_str())) {
        state.SkipWithError("the preference file did not load");
        return;
    }
    const TiXmlElement* root = doc.RootElement();
    std::vector<std::string> names, expressions, expected;
    for (int r = 0; r < kReads; ++r) {
        names.push_back(entry_name(int((long long)r * (n - 1) / (kReads - 1))));
        expressions.push_back(read_path(names.back()));
        expected.push_back(walk(root, names.back()));
    }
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
        for (int r = 0; r < kReads; ++r) {
            std::string a, c;
            ours += seconds([&] {
                TinyXPath::xpath_processor p(root, expressions[size_t(r)].c_str());
                a = p.S_compute_xpath();
            });
            floor += seconds([&] { c = walk(root, names[size_t(r)]); });
            same = same && a == expected[size_t(r)] && c == a;
#if LUMIVAR_HAVE_LIBXML2
            std::string b;
            theirs += seconds([&] { b = libxml2_first_text(context, expressions[size_t(r)]); });
            same = same && b == a;
#endif
        }
    }
#if LUMIVAR_HAVE_LIBXML2
    xmlXPathFreeContext(context);
    xmlFreeDoc(peer);
    state.counters["ours_over_libxml2"] = ours / theirs;
    state.counters["libxml2_over_walk"] = theirs / floor;
#endif
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    if (!same) state.SkipWithError("the reads disagree");
    state.counters["ours_over_walk"] = ours / floor;
    state.counters["ours_us_per_read"] = 1e6 * ours / double(state.iterations() * kReads);
}
BENCHMARK(BM_PreferenceReadInTurn)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(4));
