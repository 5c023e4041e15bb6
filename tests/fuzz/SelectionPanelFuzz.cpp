// A hostile selection library shown in the selection portfolio's panel: the input is the
// library's resource file, opened as the current library; the panel fills its rows from it,
// draws them into a window, answers tooltips over every row and makes each row current in turn.
// Nothing may read past a resource, a preview or the rows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzFolder.h"
#include "app/resources/ResourceFlippers.h"
#include "editing/selection/PathLibrary.h"
#include "palettes/panels/SelectionList.h"
#include "platform/ui/MacWindows.h"

namespace {

WindowRef gWindow = nullptr;

bool set_up() {
    InstallFlippers();
    static const PathLibraryServices services{
        [](OSType type, void* data, UInt32 size) { flip_resource(false, type, size, data); },
        [](OSType type, void* data, UInt32 size) { flip_resource(true, type, size, data); }, nullptr};
    install_path_library_services(&services);
    const Rect bounds{40, 40, 340, 240};
    return CreateNewWindow(kDocumentWindowClass, 0, &bounds, &gWindow) == noErr && gWindow;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready || size > 200000) return 0;
    const std::string path = FuzzFolder() + "/Selections.frs";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    if (std::fclose(f) != 0) return 0;
    if (!open_path_library(path)) return 0;
    {
        CSelectionBuddy panel;
        panel.ResetData();
        // The palette draws its objects in its window's port.
        SetPortWindowPort(gWindow);
        const Rect area{0, 0, 200, 180};
        panel.OnDraw(gWindow, area);
        const short rows = std::min<short>(selection_list_count(), 16);
        for (short row = 0; row < rows; ++row) {
            unsigned char text[256] = {};
            panel.OnToolTip(area, Point{short(row * kSelectionRowHeight + 5), 40}, text);
            sel_set_current(row);
        }
        panel.OnDraw(gWindow, area);
    }
    close_path_library();
    return 0;
}
