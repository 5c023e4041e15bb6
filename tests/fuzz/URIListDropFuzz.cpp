// Hostile text/uri-list drops: any list gives at most the promised number of paths, each
// absolute and free of NUL, whatever raw or escaped bytes its lines hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dnd/FileDrop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string list(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> paths = LocalFilesOfURIList(list);
    if (paths.size() > kMaxDroppedFiles) std::abort();
    for (const std::string& path : paths)
        if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) std::abort();
    return 0;
}
