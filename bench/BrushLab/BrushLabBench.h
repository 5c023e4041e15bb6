// What the Brush Creator's benchmarks share: the program's round brush bound as the brush
// engine, radius 6, dark blue on white.
#pragma once

#include <string>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/contents/ContentsManager.h"
#include "app/hosts/BrushEngineHost.h"
#include "app/hosts/BrushServices.h"
#include "brushes/library/CurrentBrush.h"

inline void bind_bench_brush() {
    static const bool ready = [] {
        RIP_init();
        ContentsManager::GetInstance().SetInstallFolder(std::string(LUMIVAR_SOURCE_DIR) + "/resources");
        open_brush_resources();
        return true;
    }();
    (void)ready;
    init_brush_engine();
    bdef = BrushDefinition();
    starting_brush(bdef);
    bdef.radius = 6.0f;
    build_current_variant(false);
    set_brush_colors(0x00304080, 0x00FFFFFF);
}
