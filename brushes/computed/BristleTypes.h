// The bristles of a bristle brush and their layout.
#pragma once

#include "LumivarRIPLib/Source/CPixel.h"
#include "brushes/computed/CAntiAliasedLine.h"

// One bristle.
struct TBristlePoint {
    float prev_x, prev_y;      // picture pixels
    float cur_x, cur_y;        // picture pixels
    float offset_x, offset_y;  // from the brush centre (units of the radius for a spray)
    float disc_x, disc_y;      // position in the unit disc
    float radial;              // 0..1 of the laid-out disc
    CPixel base_color;         // what the bristle reloads towards
    CPixel color;              // what it paints with
    CPixel well_color;         // the paint in its well
    CPixel depth;              // 16-bit depth under it after its last segment
    float weight;              // its share of the brush: opacity and colour weight
    UInt8 has_line_state;
    CLineState line_state;
    float volume_factor;
    float size_factor;
    float paint_load;
    float random_factor;
    float contact;  // 0..1, how much of it touches the paper
};

// Liquid-ink bristles: the point each one last painted, pen values as fractions.
struct TVectorizationState {
    float x, y, pressure, tilt, bearing, wheel, size;
};

// The bristle layout of one brush object.
struct TSpeckleDef {
    struct Speckle {
        float x, y;
    };
    Speckle* speckles;  // owned
    TBristlePoint* bristles;  // owned
    TVectorizationState* vectorization;  // owned
    SInt16 speckle_count;
    SInt32 bristle_count;
    float mean_speckle_size;
    float sqrt_count;

    void Init() {
        speckles = nullptr;
        bristles = nullptr;
        vectorization = nullptr;
        speckle_count = 0;
        bristle_count = 0;
    }
};
