// A hostile library file: the input is a resource file, opened as a library of each resource
// kind in turn (papers, paths, looks, scripts in resource form, gradients, weaves, lightings);
// its item list is built and every cell drawn with its preview. Nothing may read past a record.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzFolder.h"
#include "app/resources/ResourceFlippers.h"
#include "materials/LibraryList.h"
#include "platform/resources/Resources.h"
#include "platform/ui/MacWindows.h"

namespace {

// A window of its own for each input, so that nothing it holds outlives the input.
struct Window {
    WindowRef w = nullptr;
    Window() {
        const Rect r{0, 0, 200, 200};
        CreateNewWindow(kDocumentWindowClass, 0, &r, &w);
    }
    ~Window() { DisposeWindow(w); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool flipped = (InstallFlippers(), true);
    if (!flipped || size > 200000) return 0;
    const std::string path = FuzzFolder() + "/Library";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    if (std::fclose(f) != 0) return 0;
    const short file = open_library_rsrc_file(path);
    if (file == kResFileNotOpened) return 0;
    Window shown;
    auto window = [&shown] { return shown.w; };
    if (!window()) return 0;
    SetPortWindowPort(window());
    const Rect area{0, 0, 199, 199};
    for (short kind : {kPaperLibrary, kPathLibrary, kLooksLibrary, kScriptLibrary, kGradientLibrary,
                       kWeaveLibrary, kLightingLibrary}) {
        const LibrarySource source = library_source(kind, file, nullptr);
        ListHandle list = build_library_list(window(), nullptr, source, area, LibraryListUse::Browser);
        if (!list) continue;
        int drawn = 0;
        for (short row = 0; row < LRowCount(list) && drawn < 64; ++row)
            for (short column = 0; column < LColumnCount(list) && drawn < 64; ++column, ++drawn) {
                unsigned char name[256];
                short length = 255;
                LGetCell(name, &length, Cell{row, column}, list);
                Rect cell;
                LRect(&cell, Cell{row, column}, list);
                draw_library_item_icon(window(), source, name, length < 0 ? 0 : length, cell, false, false);
            }
        LDispose(list);
    }
    CloseResFile(file);
    return 0;
}
