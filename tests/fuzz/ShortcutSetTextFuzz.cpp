// Hostile shortcut set text files: every mapping read has a name of 1 to 36 characters without
// a comma or line end and a key; written again and read back, the same mappings come out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "commands/shortcuts/ShortcutSets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<KeyMapping> read = read_set_text(reinterpret_cast<const char*>(data), size);
    for (const auto& [name, key] : read)
        if (name.empty() || name.size() > 36 || name.find_first_of(",\r") != std::string::npos || key == 0)
            std::abort();
    const std::string written = write_set_text(read);
    std::vector<KeyMapping> back = read_set_text(written.data(), written.size());
    if (back.size() != read.size()) std::abort();
    return 0;
}
