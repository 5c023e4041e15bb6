// Reading XML content files through parseXML (1024-byte pieces from the file) against expat
// given each file whole in one buffer and libxml2's SAX reader, for the program's interface
// files and for one layout file of 1 MB. Every reader counts the elements and attributes it is
// handed, so each does the same work.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "framework/xml/XMLDocument.h"
#include "tests/support/platform/TempFolder.h"

#if LUMIVAR_HAVE_LIBXML2
#include <libxml/parser.h>
#endif

namespace {

// Passed to the parsers as untyped user data, so each start handler casts the pointer back to
// exactly this type. The sums run on over all files and iterations of one benchmark run.
struct Counts {
    long elements = 0, attributes = 0;
};

// Expat hands the attributes as alternating names and values closed by a null pointer, hence the
// step of two: an element with two attributes gives four strings and the null, and adds 2. An
// element with none gives an array whose first entry is null.
void count_start(void* data, const char*, const char** attributes) {
    auto* c = static_cast<Counts*>(data);
    ++c->elements;
    for (int i = 0; attributes[i]; i += 2) ++c->attributes;
}

void count_end(void*, const char*) {}

// The list is built on the first call and kept, so the returned reference stays valid for later
// callers.
const std::vector<std::string>& interface_files() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> f;
        for (const char* name : {"ItemData.xml", "CommandBars.xml", "ShortcutKeyTable.xml",
                                 "MenuStrings.xml", "NTS_StringData.xml", "LumivarStrings.xml",
                                 "BrandedStrings.xml", "StringData.xml"})
            f.push_back(std::string(LUMIVAR_SOURCE_DIR) + "/resources/" + name);
        f.push_back(std::string(LUMIVAR_SOURCE_DIR) + "/tests/data/layouts/Palettes.xml");
        return f;
    }();
    return files;
}

// Palettes of nested groups and controls with the attributes layouts carry, to 1 MB.
const std::vector<std::string>& large_layout() {
    // The first call writes the file; later calls return the same path, so every reader measured
    // in one run gets identical bytes.
    static const std::vector<std::string> files = [] {
        // In a folder of the run's own, removed at its end.
        static const TestTempFolder folder;
        const std::string path = folder / "layout.xml";
        std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<lumivar-ui>\n";
        // The size is tested only between palettes, so the text passes 1,048,576 bytes by part of
        // a palette plus the closing tag. Each palette adds 57 elements (1 + 8 groups + 48
        // buttons) and 222 attributes (6 + 8 * 3 + 48 * 4).
        for (int p = 0; text.size() < 1024 * 1024; ++p) {
            text += "  <palette caption=\"Palette|" + std::to_string(p) +
                    "\" x=\"10\" y=\"20\" width=\"200px\" height=\"5cm\" flow=\"top-to-bottom\">\n";
            for (int g = 0; g < 8; ++g) {
                text += "    <group dock=\"top\" pad-left=\"4\" pad-right=\"4\">\n";
                for (int c = 0; c < 6; ++c)
                    text += "      <button caption=\"General|Show Grid\" data-source=\"data-source:grid-" +
                            std::to_string(c) + "\" tool-tip=\"Tips|&amp;Grid\" anchor=\"left top\"/>\n";
                text += "    </group>\n";
            }
            text += "  </palette>\n";
        }
        text += "</lumivar-ui>\n";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return std::vector<std::string>{path};
    }();
    return files;
}

const std::vector<std::string>& inputs(int set) { return set == 0 ? interface_files() : large_layout(); }

// A file that can't be opened gives an empty string, the same as an empty file.
std::string whole_file(const std::string& path) {
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char block[65536];
    // Only the bytes actually read are appended: a file of 100,000 bytes comes as 65,536, then
    // 34,464, then 0, which ends the loop.
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
    std::fclose(f);
    return bytes;
}

// Call this after the timing loop: the total is divided by the iterations run, giving the elements
// of one pass over the set, a figure that can be compared between readers.
void finish(benchmark::State& state, const Counts& c, int set) {
    if (c.elements == 0) state.SkipWithError("nothing was read");
    state.SetLabel(set == 0 ? "interface files" : "1 MB layout");
    state.counters["elements"] = double(c.elements) / double(state.iterations());
}

void BM_ParseXML(benchmark::State& state) {
    // Fetched before the loop, so that generating the large layout isn't timed.
    const auto& files = inputs(int(state.range(0)));
    Counts c;
    for (auto _ : state)
        for (const std::string& path : files)
            Vexlo::Lumivar::XML::parseXML(nullptr, TKVStringUTF8(path.c_str()), count_start,
                                          count_end, &c);
    finish(state, c, int(state.range(0)));
}
BENCHMARK(BM_ParseXML)->Arg(0)->Arg(1);

void BM_ExpatWholeBuffer(benchmark::State& state) {
    const auto& files = inputs(int(state.range(0)));
    Counts c;
    for (auto _ : state)
        for (const std::string& path : files) {
            // The read stays inside the timed loop because the other readers also open their files
            // there.
            const std::string bytes = whole_file(path);
            // A parser takes one document, so each file gets its own. The encoding named here
            // overrides the one a file declares.
            XML_Parser parser = XML_ParserCreate("ISO-8859-1");
            XML_SetUserData(parser, &c);
            XML_SetElementHandler(parser, count_start, count_end);
            XML_Parse(parser, bytes.data(), int(bytes.size()), XML_TRUE);
            XML_ParserFree(parser);
        }
    finish(state, c, int(state.range(0)));
}
BENCHMARK(BM_ExpatWholeBuffer)->Arg(0)->Arg(1);

#if LUMIVAR_HAVE_LIBXML2
// Unlike expat, libxml2 passes a null array for an element without attributes, so the pointer is
// tested before it is indexed.
void sax_start(void* data, const xmlChar*, const xmlChar** attributes) {
    auto* c = static_cast<Counts*>(data);
    ++c->elements;
    for (int i = 0; attributes && attributes[i]; i += 2) ++c->attributes;
}

void sax_end(void*, const xmlChar*) {}

void BM_LibXML2SAX(benchmark::State& state) {
    const auto& files = inputs(int(state.range(0)));
    // Zeroed, so that callbacks left unset are null and no tree is built; without the SAX2 marker
    // libxml2 calls startElement and endElement.
    xmlSAXHandler sax{};
    sax.startElement = sax_start;
    sax.endElement = sax_end;
    Counts c;
    for (auto _ : state)
        for (const std::string& path : files) xmlSAXUserParseFile(&sax, &c, path.c_str());
    finish(state, c, int(state.range(0)));
}
BENCHMARK(BM_LibXML2SAX)->Arg(0)->Arg(1);
#endif

}  // namespace
