// The vector file format's reader on arbitrary bytes, as a file (first byte even) and as pasted
// data (odd), into a fresh document through the host's art suites; every gradient fill is
// answered with steps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/shapes/ShapeCreation.h"
#include "plugins/builtin/FileFormatAI/VectorArt.h"
#include "plugins/host/ArtSuites.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/Suites.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/SourceTree.h"

namespace {

FileFormatAI::vector_suites suites() {
    // The host lists its suites in the program's resources: without them no suite is found and
    // every input would be refused at its first step.
    OpenProgramResourcesForTest(ProgramResourcesPath());
    gBasicSuite = {zvtAcquireSuite, zvtReleaseSuite};
    FileFormatAI::vector_suites s;
    auto get = [](const char* name, int32_t version, auto** out) {
        const void* p = nullptr;
        gBasicSuite.AcquireSuite(name, version, &p);
        *out = static_cast<std::remove_pointer_t<decltype(out)>>(p);
    };
    get("AI Art Suite", 2, &s.art);
    get("AI Group Suite", 2, &s.group);
    get("AI Layer Suite", 4, &s.layer);
    get("AI Path Suite", 2, &s.path);
    get("AI Path Style Suite", 2, &s.style);
    // Without its suites every input is refused at its first step: that fuzzes nothing.
    if (!s.art || !s.group || !s.layer || !s.path || !s.style) {
        std::fprintf(stderr, "vector art fuzz target: the host's art suites are not found\n");
        std::abort();
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FileFormatAI::vector_suites s = suites();
    if (size < 1) return 0;
    canvas* doc = make_picture(200, 200, TKVStringUTF8("fuzz"), 0xFFFFFFFF, false);
    if (!doc) return 0;
    canvas::main_buffer = doc;
    const FileFormatAI::read_hooks hooks{};
    static const unsigned char kName[] = "\x04" "fuzz";
    if (data[0] & 1) {
        FileFormatAI::line_source lines(data + 1, size - 1);
        FileFormatAI::read_vector_art(s, hooks, lines, kName);
    } else if (std::FILE* f = fmemopen(const_cast<uint8_t*>(data + 1), size - 1 ? size - 1 : 1, "rb")) {
        FileFormatAI::line_source lines(f);
        FileFormatAI::read_vector_art(s, hooks, lines, kName);
        std::fclose(f);
    }
    plugin_touched_art(nullptr, false, false, true, false);
    dispose_picture(doc);
    canvas::main_buffer = nullptr;
    return 0;
}
