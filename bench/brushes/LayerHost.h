// The brush benchmarks' application: the tests' own host around one layer of the tile store, a
// side x side document of its own. The host is made once for the whole run; its layer is made
// again whenever a family asks for another side than the layer has, since the families paint and
// read up to their own side (one made for a smaller family's side was read past its tile table),
// and whenever another family has started a new tile pool.
#pragma once

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "brushes/computed/CBrush.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/pen/DabShapes.h"
#include "document/canvas/Canvas.h"
#include "tests/brushes/engine/EngineHost.h"

inline EngineTestHost& layer_host(SInt16 side) {
    static EngineTestHost* h = [] {
        RIP_init();
        auto* b = new EngineTestHost;
        b->source_is_canvas = true;
        b->n_rad_steps() = b->n_ang_steps() = b->n_squeeze_steps() = 1;
        b->bind();
        // The document the strokes are on, as the host says its pictures are, shown at full size
        // in no window: the engine reads its view (the deformable head does). The host's calls
        // answer for its pixels from the layer.
        auto* document = new canvas;
        const CFixedPoint2 zero{0, 0};
        const Fixed unit[4] = {0x10000, 0, 0, 0x10000};
        document->transforms.Init(&zero, &zero, 0x10000, unit);
        document->view_scale = 0x10000;
        b->main_drawing_picture = b->main_drawing_buffer = document;
        b->main_buffer = document;
        rip = RIP_instance();
        return b;
    }();
    // A family that started a tile pool of its own since freed every tile of the layers made in
    // the one before: those are forgotten (nothing of them is left to give back) and made again.
    static UInt32 pool = 0;
    static SInt16 layer_side = 0;
    RIP_init();  // the pool, made and set up anew where another family ended the one before
    if (pool != ITileManager::pools_made()) {
        pool = ITileManager::pools_made();
        for (IPictureDatabase*& d : h->databases) d = nullptr;
        h->undo_database = h->mask_database = nullptr;
    }
    if (!h->databases[0] || side != layer_side) {
        if (h->databases[0]) h->databases[0]->dispose_database();
        h->databases[0] = RIP_instance()->CreatePictureDatabase(side, side, 0x00FFFFFF, 0, 0, 0);
        h->picture_height = h->picture_width = layer_side = side;
    }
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

// A family's hold on the shared host: what the family changes of it (the brush fields and
// colours, the depth plane's validity, the resource file it reads, the engine's calls into the
// program) is put back at its end, and the computed brushes' table goes again where the family
// found none. A family makes the table (CBrushInit) once its own resources are in place: one made
// by another family before them gave it the brushes that failed to load, none.
class HostFamily {
public:
    explicit HostFamily(EngineTestHost& h)
        : host_(h),
          bdef_(h.bdef),
          fore_(h.fore_rgb_color),
          back_(h.back_rgb_color),
          resources_(h.application_rsrcid()),
          depth_valid_(h.depth_valid),
          functions_(glbFunc),
          had_table_(*glbLumivar.fBrushes != nullptr) {}
    ~HostFamily() {
        if (!had_table_) CBrushTerminate();
        glbFunc = functions_;
        host_.bdef = bdef_;
        host_.fore_rgb_color = fore_;
        host_.back_rgb_color = back_;
        host_.application_rsrcid() = resources_;
        host_.depth_valid = depth_valid_;
    }
    HostFamily(const HostFamily&) = delete;
    HostFamily& operator=(const HostFamily&) = delete;

private:
    EngineTestHost& host_;
    BrushDefinition bdef_;
    UInt32 fore_, back_;
    SInt16 resources_;
    bool depth_valid_;
    LumivarGlobalFunctions functions_;
    bool had_table_;
};
