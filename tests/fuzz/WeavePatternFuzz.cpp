// Any text over any alphabet: the first byte splits the input into an alphabet and a pattern
// text. The expansion either fails with a message or yields at most 1,020 characters, with no
// read outside the text or the alphabet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "materials/WeaveLanguage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    const size_t split = std::min<size_t>(data[0], size - 1);
    const std::string alphabet(reinterpret_cast<const char*>(data + 1), split);
    const std::string text(reinterpret_cast<const char*>(data + 1 + split), size - 1 - split);
    initpats();
    sequence_definition(alphabet.empty() ? kShaftAlphabet : alphabet.c_str());
    const PatternOutcome r = expand_pattern(text.c_str());
    if (r.ok && (r.text.size() > size_t(kPatMaxResult) || r.text.find('\0') != std::string::npos)) std::abort();
    if (!r.ok && r.error == 0) std::abort();
    return 0;
}
