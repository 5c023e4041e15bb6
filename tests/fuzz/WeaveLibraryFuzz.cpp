// A hostile weave library: the input is the resource file, opened as the current weave library
// ('WEAV' drafts and 'FSWI' icons through their flippers); its icons are rebuilt, the selector
// filled, each weave made current, drawn flat and shaded, and filled with. Nothing may read past
// a resource or make a refused draft current.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "app/resources/ResourceFlippers.h"
#include "materials/CurrentWeave.h"
#include "materials/WeaveLibrary.h"
#include "materials/WeaveSelector.h"
#include "materials/Weaving.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        InstallFlippers();
        install_weaving_fill_source();
        return true;
    }();
    if (!ready || size > 200000) return 0;
    const std::string path = FuzzFolder() + "/Weaves";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    if (std::fclose(f) != 0) return 0;
    if (open_weaving_file(path)) {
        build_weaving_icons();
        update_weave_selector();
        CWeaveSelector* s = CWeaveSelector::getInstance();
        std::vector<UInt32> px(64 * 64);
        for (unsigned long i = 0; s && i < s->GetCellCount() && i < 8; ++i) {
            set_weave_by_index(i);
            if (CDropDownListControl::CellInfo* cell = s->GetCell(i)) s->CreatePreviewIcon(*cell, 64, 64);
            if (!global_weaving) continue;
            for (short type : {kWeaveFlat, kWeaveShaded}) {
                global_weaving->fibre_type = type;
                render_current_weave(px.data(), 64, 64);
            }
            if (weave_start({0, 0, 8, 64})) {
                for (SInt16 y = 0; y < 9; ++y) weave_get(y, 0, 64, px.data());
                weave_end();
            }
        }
        CWeaveSelector::finalize();
        close_weaving_file();
    }
    set_global_weaving(nullptr);
    return 0;
}
