// A hostile paper library: the input is the resource file, made the current paper library
// through a working copy; its remembered settings are read, its icons rebuilt, the selector
// filled, and each paper made current, iconed and previewed. Nothing may read past a resource or
// load an unchecked record.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzFolder.h"
#include "app/resources/ResourceFlippers.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperSelector.h"
#include "materials/PaperState.h"
#include "materials/PaperTexture.h"
#include "platform/core/MacMemory.h"

namespace {
std::string working() { return FuzzFolder() + "/Working Papers"; }
short no_alert(short) { return 1; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const PaperLibraryServices services{working, no_alert, no_alert, nullptr, nullptr};
    static const bool ready = [] {
        InstallFlippers();
        install_paper_library_services(&services);
        return true;
    }();
    if (!ready || size > 200000) return 0;
    const std::string path = FuzzFolder() + "/Papers";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    if (std::fclose(f) != 0) return 0;
    if (open_grain_file(path)) {
        grain_modified = true;
        build_paper_icons();
        update_paper_selector();
        CPaperSelector* s = CPaperSelector::getInstance();
        for (unsigned long i = 0; s && i < s->GetCellCount() && i < 16; ++i) {
            set_paper_by_index(short(i));
            if (CDropDownListControl::CellInfo* cell = s->GetCell(i)) s->CreatePreviewIcon(*cell, 32, 32);
        }
        for (const std::string& name : paper_names()) {
            Str255 n;
            n[0] = UInt8(name.size() > 255 ? 255 : name.size());
            for (UInt8 i = 0; i < n[0]; ++i) n[i + 1] = UInt8(name[i]);
            if (Handle icon = build_one_paper_icon(n, 30, 30)) DisposeHandle(icon);
        }
        CPaperSelector::finalize();
        close_paper_library();
    }
    reset_paper_texture();
    return 0;
}
