// The brush benchmarks' application: the tests' own host around one layer of the tile store,
// a side x side document of its own, made once for the whole run.
#pragma once

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/pen/DabShapes.h"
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

// The fields of a plain brush of a tip and method: Rounded profile, opacity 0.5, full grain, no
// resaturation, bleed or jitter, spacing 0.1, every expression off; each benchmark adds its own.
inline void plain_round_brush(BrushDefinition& b, float radius, SInt16 pen_type, SInt32 dab_type) {
    b.dab_type = dab_type;
    b.profile = kProfileRounded;
    b.pen_type = pen_type;
    b.stroke_type = 0;
    b.radius = radius;
    b.min_radius_fraction = 1.0f;
    b.radius_log = 1.01f;
    b.thinness = 1.0f;
    b.base_angle = 0;
    b.opacity = 0.5f;
    b.grain = 1.0f;
    b.resat = 1.0f;
    b.bleed = 0;
    b.jitter = 0;
    b.advance = 0.1f;
    b.radius_animator = b.angle_animator = b.opacity_animator = b.grain_animator = 1;
    b.depth_animator = 1;
    b.z_drawing_mask = 1;
    b.behavior_flags = 0;
}

// The plain round brush of a radius (circular dab, opacity method) made current in the host's
// definition, in the colour.
inline void use_round_brush(EngineTestHost& h, double radius, UInt32 colour) {
    BrushDefinition& b = h.bdef;
    plain_round_brush(b, float(radius), 2, kDabCircular);
    b.min_advance = 0;
    update_transform();
    set_pen_type();
    set_brush_state_cur_color(colour);
}
