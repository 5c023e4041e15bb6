// The brush benchmarks' application: the tests' own host around one layer of the tile store,
// a side x side document of its own, made once for the whole run.
#pragma once

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "tests/brushes/engine/EngineHost.h"

inline EngineTestHost& layer_host(SInt16 side) {
    static EngineTestHost* h = [side] {
        RIP_init();
        auto* b = new EngineTestHost;
        b->databases[0] = RIP_instance()->CreatePictureDatabase(side, side, 0x00FFFFFF, 0, 0, 0);
        b->picture_height = b->picture_width = side;
        b->source_is_canvas = true;
        b->n_rad_steps() = b->n_ang_steps() = b->n_squeeze_steps() = 1;
        b->bind();
        b->main_drawing_picture = b->main_drawing_buffer = reinterpret_cast<picture*>(b);
        b->main_buffer = reinterpret_cast<canvas*>(b);
        rip = RIP_instance();
        return b;
    }();
    EngineTestHost::current = h;
    return *h;
}
