// A hostile legacy brush library file: the input is the file, read through the Resource
// Manager with the program's byte-order conversions and imported as a library folder. No
// record may be read past its end, and nothing may be written outside the user's brushes folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FuzzFolder.h"
#include "app/resources/ResourceFlippers.h"
#include "brushes/library/BrushContent.h"
#include "brushes/library/BrushLibraries.h"
#include "platform/resources/Resources.h"

namespace {

bool set_up() {
    InstallFlippers();
    static BrushContentServices content{};
    content.base_folder = [](short) { return FuzzFolder() + "/user"; };
    content.brushes_folder_name = [] { return std::string("brushes"); };
    // Pictures are written as their bytes, so that their sizes are used as the codec uses them.
    content.compress_byte_map = [](const std::string& path, short w, short h, const UInt8* px) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return short(1);
        std::fwrite(px, 1, size_t(w) * size_t(h), f);
        return short(std::fclose(f) == 0 ? 0 : 1);
    };
    content.compress_pix_map = [](const std::string& path, short w, short h, const UInt32* px) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return short(1);
        std::fwrite(px, 4, size_t(w) * size_t(h), f);
        return short(std::fclose(f) == 0 ? 0 : 1);
    };
    install_brush_content_services(&content);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready || size > 200000) return 0;
    const std::string path = FuzzFolder() + "/Legacy.lib";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    if (std::fclose(f) != 0) return 0;
    Str255 folder = {0};
    ImportBrushLibrary(folder, path.c_str());
    std::error_code ec;
    std::filesystem::remove_all(FuzzFolder() + "/user", ec);
    return 0;
}
