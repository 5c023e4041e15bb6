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

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "framework/xml/XPathProcessor.h"

#if LUMIVAR_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#endif

namespace {

constexpr int kReads = 16;

std::string entry_name(int i) { return "pref-entry-" + std::to_string(i); }

// A preference file of n data sources, written to a private temporary folder.
std::string write_preferences(int n) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumivar-xpath-XXXXXX").string();
    const char* folder = mkdtemp(pattern.data());
    const std::string path = std::string(folder ? folder : "/tmp") + "/UserPrefs.xml";
    std::string text = "<?xml version=\"1.0\" ?>\n<preferences>\n";
    for (int i = 0; i < n; ++i)
        text += "    <datasource name=\"" + entry_name(i) + "\">" + std::to_string(i * 7 % 1000) +
                "</datasource>\n";
    text += "</preferences>\n";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return path;
}

std::string read_path(const std::string& name) {
    return "/preferences/datasource[@name='" + name + "']/text()";
}

std::string walk(const TiXmlElement* root, const std::string& name) {
    for (const TiXmlElement* e = root->FirstChildElement("datasource"); e;
         e = e->NextSiblingElement("datasource")) {
        const char* a = e->Attribute("name");
        if (a && name == a) {
            const char* t = e->GetText();
            return t ? t : "";
        }
    }
    return {};
}

template <class F>
double seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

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
            theirs += seconds([&] {
                xmlXPathObjectPtr o = xmlXPathEvalExpression(
                    reinterpret_cast<const xmlChar*>(expressions[size_t(r)].c_str()), context);
                if (o && o->nodesetval && o->nodesetval->nodeNr > 0) {
                    const xmlNode* t = o->nodesetval->nodeTab[0];
                    if (t->content) b = reinterpret_cast<const char*>(t->content);
                }
                xmlXPathFreeObject(o);
            });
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
BENCHMARK(BM_PreferenceReadInTurn)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(4);
