// Hostile "Channel Data" files: any bytes read as the channel tags' file give an address or
// none, never a read outside what was read.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/web/ChannelTags.h"
#include "tests/fuzz/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static const std::string path = FuzzFolder() + "/channel-data";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (const char* key : {"LeftWelcome", "RightWelcome"}) {
        const std::string url = CChannelTag::FindTag(path, key);
        if (url.find('\0') != std::string::npos) std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
