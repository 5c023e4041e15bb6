// A hostile gradient library: the input is the resource file, opened as the current gradient
// library; its icons are rebuilt, the selector filled, and each gradient made current and drawn
// into its preview. Nothing may read past a resource or make an unchecked record current.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzFolder.h"
#include "app/resources/ResourceFlippers.h"
#include "materials/GradSelector.h"
#include "materials/Gradient.h"
#include "materials/GradientLibrary.h"
#include "platform/core/MacMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        InstallFlippers();
        return true;
    }();
    if (!ready || size > 200000) return 0;
    const std::string path = FuzzFolder() + "/Gradients";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    if (std::fclose(f) != 0) return 0;
    if (open_ramp_file(path)) {
        build_ramp_icons();
        update_grad_selector();
        CGradSelector* s = CGradSelector::getInstance();
        for (unsigned long i = 0; s && i < s->GetCellCount() && i < 16; ++i) {
            set_ramp_by_index(i);
            test_update_ramp();
            if (CDropDownListControl::CellInfo* cell = s->GetCell(i)) s->CreatePreviewIcon(*cell, 64, 64);
        }
        CGradSelector::finalize();
        close_ramp_file();
    }
    reset_gradient();
    return 0;
}
