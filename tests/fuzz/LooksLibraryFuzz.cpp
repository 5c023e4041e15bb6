// A hostile looks library: the input is the resource file, opened as the looks library; the
// look selector reads every preview (small pictures, or recorded pictures drawn into one) and
// every look is applied, its recording played. Nothing may read past a resource.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzFolder.h"
#include "app/resources/ResourceFlippers.h"
#include "brushes/library/BrushLooks.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"

namespace {

bool set_up() {
    InstallFlippers();
    clear_script_handlers();
    return initialize_scripts() && init_parsing();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    if (!ready || size > 200000) return 0;
    const std::string path = FuzzFolder() + "/Looks";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    if (std::fclose(f) != 0) return 0;
    if (open_brush_looks_file(path)) {
        CLookSelector* s = CLookSelector::getInstance();
        s->ResetData();
        for (short i = 0; i < s->GetCount() && i < 16; ++i) set_brush_looks(s->GetRsrcid(i));
        close_brush_looks_library();
    }
    return 0;
}
