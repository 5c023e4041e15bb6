// A hostile "user-dirs.dirs": whatever its bytes, the documents folder read is empty or an
// absolute path without a NUL, never the home folder itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/workspace/FileDialogLocations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string home = "/home/someone";
    const std::string folder =
        ParseDocumentsFolder(reinterpret_cast<const char*>(data), size, home);
    if (folder.empty()) return 0;
    if (folder[0] != '/' || folder.find('\0') != std::string::npos || folder == home)
        std::abort();
    return 0;
}
