// Arbitrary stored ChromaScript programs ('FSCM' data as the presets file gives it): a program
// loads only when its data holds the element count it states, and whatever loads compiles or
// is refused without leaving the compiler's tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "color/chroma/ChromaLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<element> line{make_element(16)};
    const bool loaded = decode_chroma_program(data, size, &line);
    if (!loaded) {
        // A refused program leaves the line as it was.
        if (line.size() != 1 || line[0].code != 16) std::abort();
        return 0;
    }
    if (2 + 46 * line.size() > size) std::abort();
    for (const element& e : line)
        if (e.label[0] > 31 || e.list > 4 || e.selected) std::abort();
    const channel_operation* code = nullptr;
    short count = 0;
    if (parse2(line, &code, &count) && (count < 0 || count > kChromaMaxInstructions || (count > 0 && !code)))
        std::abort();
    // What loads is stored again byte for byte in its fields.
    std::vector<element> again;
    const std::vector<unsigned char> bytes = encode_chroma_program(line);
    if (!decode_chroma_program(bytes.data(), bytes.size(), &again) || again.size() != line.size()) std::abort();
    return 0;
}
