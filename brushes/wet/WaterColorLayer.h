// A watercolour layer: a member of the layer stack that holds watercolour as dye and water. Its
// colour plane shows the result; its water plane (floats) holds the suspended water, its depth
// plane the dye settled on the paper and its wet plane the dye still suspended, both as packed
// dye pixels. A step of the simulation lets the water evaporate, the dye settle and be lifted,
// and the water flow over the paper grain, carrying its dye, until no water is left.
#pragma once

#include "document/layers/Cruiser.h"

#include "brushes/wet/DyePixel.h"

struct BrushDefinition;

// A packed dye pixel of three amounts, each at most 1023 (a negative one becomes 1023).
inline UInt32 water_color_dye(SInt32 c, SInt32 m, SInt32 y) {
    dyePixel d;
    d.StoreLimit(UInt32(c), UInt32(m), UInt32(y));
    return d.Get();
}

// A variant's watercolour settings as the simulation uses them: the shares (wetness, pickup,
// dry rate, diffusion amount) held to 0..1, so no dye amount can go below zero.
struct WaterColorSettings {
    float wetness = 0, pickup = 0, dry_rate = 0, evaporation_threshold = 0;
    float diffusion_amount = 0, capillary_factor = 0, grain_soak_in = 0;
    float wind_direction = 0, wind_amount = 0;
    bool diffuse_accurate = false, delayed_diffuse = false;

    static WaterColorSettings From(const BrushDefinition& b);
};
// The current variant's settings (all 0 while no brush engine is bound).
WaterColorSettings current_water_color_settings();

class water_color_layer : public layer {
public:
    // The planes that tiles are saved from for undo.
    enum : short { kResultPlane = 0, kWaterPlane = 1, kSusDyePlane = 3, kPaperDyePlane = 4 };
    // Ticks an idle-time step waits after painting while steps are delayed.
    static constexpr UInt32 kDelayTicks = 30;

    water_color_layer() { kind = kCruiserWatercolor; }

    // A layer over r of the document (c's bounds when r is null), in no list and without undo;
    // null when there is neither or something cannot be had.
    static water_color_layer* Create(canvas* c, const Rect* r);
    // A new layer covering c with a margin of 50, inserted in its layer list with undo: above
    // the current layer, or else at the top of the stack, under a current dynamic layer.
    static water_color_layer* Create(canvas* c, bool aboveCurrent);
    // Replaces the layer by an image layer of its result pixels, with undo; false when the copy
    // cannot be made. The layer itself goes to the undo record (or is disposed of without one).
    bool Commit();
    // True: reports kind 0 with its water and dye planes invalid; false: itself again.
    void PoseAsFloatingPictureType(bool pose) override;

    bool init_layers();
    static bool use_scans(short n);
    static bool use_dye_tables();
    static bool use_diffusion_buffers(short n);
    // The wind weight of each of the 16 directions, rebuilt when the settings differ from
    // those it was built for.
    static const float* use_directional_diffusion_tables(const WaterColorSettings& s);

    // Rows in plane coordinates. Reads outside the plane's columns give 0 and rows outside it
    // leave the buffer alone; writes are clipped to the plane.
    void paper_dye_get(short row, short column, short count, UInt32* buffer);
    void sus_dye_get(short row, short column, short count, UInt32* buffer);
    void sus_water_get(short row, short column, short count, float* buffer);
    void paper_dye_put(short row, short column, short count, const UInt32* buffer);
    void sus_dye_put(short row, short column, short count, const UInt32* buffer);
    void sus_water_put(short row, short column, short count, const float* buffer);
    void result_put(short row, short column, short count, const UInt32* buffer);

    // Renders the dye of r (plane coordinates; the layer's bounds when null) into the result
    // plane; with touch, first saves the result tiles of active_rect for undo.
    void draw_R(const Rect* r, bool touch);
    // Takes the result plane's pixels of r (plane coordinates) that differ from what the dye
    // there draws as dye settled on the paper, so that a dry brush's paint, laid only in the
    // result plane, stays when the layer is drawn again from its dye.
    void settle_result(const Rect& r);
    // Shows the flow indicator of the layer (still or flowing) through flow_indicator.
    void draw_icon();
    // Saves the tiles of r (plane coordinates) of one plane into the open undo record when that
    // record is this layer's and keeps the plane.
    void touch_rect_tiles(const Rect& r, short plane);

    // One step: deposit, then diffusion. False and an empty rectangle while idle; else the
    // changed rectangle (plane coordinates).
    bool suspension_loop(Rect* changed);
    void deposit_step();
    void diffuse_step();
    void diffuse_step_small();

    // Painting put dye and water into r (plane coordinates): the water moves again.
    void wake(const Rect& r);
    // A screen update while painting: one step unless delayed, its change joined to extent,
    // then extent drawn.
    void stroke_update(Rect* extent);
    // The end of a drawing batch: one step unless delayed, then the changed part drawn.
    void batch_end(Rect* extent);

    // The part of the planes where water still moves (plane coordinates, bottom and right
    // exclusive).
    Rect active_rect{0, 0, 0, 0};
    UInt8 idle = 1;
    UInt8 delayed = 0;
    UInt32 delay_start = 0;
    UInt8 wc_flag = 0;
    // Set when a computed brush's marks laid dye and water into the layer during the stroke
    // being painted (the stroke's start clears it): that stroke's paint shows through the dye.
    UInt8 stroke_laid_dye = 0;
    short wc_settings[4] = {};
    short shown_icon = 0;

    // The Layers panel's flow indicator of the layer at position (counted from the bottom).
    inline static void (*flow_indicator)(water_color_layer*, short icon, short position) = nullptr;

private:
    bool give_planes();
    template <int R>
    void diffuse_pass();
    Rect plane_rect() const { return Rect{0, 0, height, width}; }
};

// Rows of 32-bit words or floats at least n long, shared by every watercolour layer.
extern short n_static_samples;
extern UInt32* paper_dye_scan;
extern UInt32* sus_dye_scan;
extern float* sus_water_scan;
