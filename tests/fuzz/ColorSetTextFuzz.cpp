// Hostile colour-set files: any bytes are refused, or read into a set within the limits whose
// grid shows every entry; the append reader takes them the same way, and a set read is
// written and read back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "palettes/panels/ColorSets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    ParsedColorSet set;
    const ColorSetTextResult r = parse_color_set_text(size ? text : nullptr, size, &set);
    if (r.error == ColorSetTextError::None) {
        const ColorSetLayout& l = set.layout;
        if (l.rows < 1 || l.cols < 1 || l.rows > kMaxColorSetRowsOrColumns || l.cols > kMaxColorSetRowsOrColumns ||
            long(l.rows) * l.cols < long(set.entries.size()) || long(l.rows) * l.cols > kMaxColorSetSwatches)
            std::abort();
        for (const auto& e : set.entries)
            if (e.color > 0xFFFFFF || e.name.size() > kMaxColorSetName) std::abort();
        if (!replace_color_set(set)) std::abort();
        const std::string written = color_set_text();
        ParsedColorSet back;
        if (parse_color_set_text(written.data(), written.size(), &back).error != ColorSetTextError::None ||
            back.entries.size() != set.entries.size())
            std::abort();
    } else if (r.error == ColorSetTextError::Syntax && r.line < 1) {
        std::abort();
    }
    std::vector<ParsedColorSet::Entry> added;
    parse_appended_color_set_text(size ? text : nullptr, size, &added);
    if (added.size() > size_t(kMaxColorSetSwatches)) std::abort();
    clear_color_set();
    return 0;
}
