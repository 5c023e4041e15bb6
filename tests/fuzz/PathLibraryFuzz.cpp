// A hostile path library: the input is the resource file, opened as the current library. Its
// previews are brought in step (rewriting the file), every item is read, measured, scanned and
// drawn into a preview, and every stored preview is read back. Nothing may read past a resource
// or past a packed block, a point array or a preview.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "app/resources/ResourceFlippers.h"
#include "editing/selection/PathLibrary.h"

namespace {

bool set_up() {
    InstallFlippers();
    static const PathLibraryServices services{
        [](OSType type, void* data, UInt32 size) { flip_resource(false, type, size, data); },
        [](OSType type, void* data, UInt32 size) { flip_resource(true, type, size, data); }, nullptr};
    install_path_library_services(&services);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready || size > 200000) return 0;
    const std::string path = FuzzFolder() + "/Paths.frs";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    if (std::fclose(f) != 0) return 0;
    if (open_path_library(path)) {
        int n = 0;
        for (const path_item& item : path_library_items()) {
            if (++n > 16) break;
            std::vector<UInt8> stored;
            if (!path_item_data(item.id, stored)) continue;
            Bounds b;
            stored_paths_bounds(stored, &b);
            stored_paths_crossings(stored, 5 << 16);
            std::vector<UInt32> pixels;
            render_stored_paths(stored, kPathPreviewSide, pixels);
            path_item_preview(item.id, pixels);
            path_item_named(item.name);
        }
        close_path_library();
    }
    // The same bytes taken as one item's stored data.
    const std::vector<UInt8> raw(data, data + size);
    std::vector<UInt32> pixels;
    render_stored_paths(raw, kPathPreviewSide, pixels);
    return 0;
}
