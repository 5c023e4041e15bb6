// The colour-range weights shared by Adjust Selected Colors, Color Mask and Color Select: per
// centre colour, three tables of 4096 16.16 weights over the 12-bit hue, saturation and value
// of rgb2hsv2, each with a full zone of half-width F - E, a soft border of half-width E around
// F and nothing beyond F + E. Hue distances go the nearer way round the circle. The tables are
// made for one run and freed at its end. Main thread only.
#pragma once

#include "platform/core/MacTypes.h"

extern SInt32* hue_mul_table;
extern SInt32* sat_mul_table;
extern SInt32* val_mul_table;

// False, with nothing left allocated, when one of the three cannot be had.
bool alloc_scc_tables();
void dispose_scc_tables();
// Fills the tables for a packed colour (red 16-23, green 8-15, blue 0-7); the widths are in
// 12-bit steps. With an edge of 0 the single border distance |d| = F weighs fully.
void calc_scc_tables(UInt32 colour, short hue_feather, short hue_edge, short sat_feather, short sat_edge,
                     short val_feather, short val_edge);
// 1 - 3t^2 + 2t^3 in 16.16.
SInt32 feather_function(SInt32 t);

// A 16.16 feather (0 to 2) and edge (0 to 1, a fraction of the feather) in 12-bit steps.
short scc_feather_steps(SInt32 feather);
short scc_edge_steps(SInt32 feather, SInt32 edge);
// The weight of a pixel of 12-bit components h, s, v: 0 to 65535.
SInt32 scc_weight(int h, int s, int v);
// The weight of a packed pixel.
SInt32 scc_pixel_weight(UInt32 pixel);

// The front ends of the two effects: their centre colour and 16.16 widths.
extern UInt32 scc_color;
extern SInt32 local_hfeather, local_hedge, local_sfeather, local_sedge, local_vfeather, local_vedge;
extern UInt32 scm_color;
extern SInt32 scm_hfeather, scm_hedge, scm_sfeather, scm_sedge, scm_vfeather, scm_vedge;
void scc_changeproc();
void scm_changeproc();
