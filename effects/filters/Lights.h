// Apply Lighting's lights: the list of coloured spot lights with the ambient colour and the
// exposure they add to, the one per-pixel rule that lights the full picture, the dialog's
// preview and the styles' thumbnails, the effect's body and its script command.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class picture;

enum : short { kLightingToken = 62 };

// One light. The stored fields come first; the rest is derived for a rectangle.
struct lighting_record {
    float x = 0, y = 0;  // base point as fractions of the lit rectangle's width and height
    float dist = 2;      // distance of the light from its base point, in rectangle widths
    float vx = 1, vy = 0, vz = 0;  // unit direction from the base point towards the light
    float spread = 1.5707964f;     // half-angle of the cone, radians
    float brightness = 1;
    UInt32 color = 0x00FFFFFF;  // 0x00RRGGBB; the top byte is ignored
    // Derived (update_rectangle_dependents, update_dependents).
    float base_h = 0, base_v = 0, dist_pixels = 0;
    float light_h = 0, light_v = 0, light_height = 0;
    float cos_spread = 0, height_sq = 0, axis_height = 0, falloff_scale = 0;
    float red_power = 0, green_power = 0, blue_power = 0;
    bool contributes = false;  // a light with no height, spread or distance adds nothing
};

// The current lights, head first. Filled for one run (by the dialog or a played token) and
// emptied at its end.
extern std::vector<lighting_record> lights;
extern float exposure, red_ambient, green_ambient, blue_ambient;

// Start-up: no lights, ambient 0.3 in each channel, exposure 1.
void init_lights();
void term_lights();
// A light at the head of the list with its direction made unit length (a zero vector stays zero).
lighting_record* create_light(float x, float y, float dist, float vx, float vy, float vz, float spread,
                              float brightness, UInt32 color);

// The derived values of a light for a rectangle (top, left, bottom, right).
void update_rectangle_dependents(lighting_record& light, const Rect& rect);
void update_dependents(lighting_record& light);
// Both, for every light.
void update_all_dependents(const Rect& rect);

// The rule: count pixels of picture row `row` from column `first` lit from src into dst (they
// may be the same), with the dependents already computed. Each pixel keeps its top byte.
void light_span(const UInt32* src, UInt32* dst, long count, int row, int first);

// A whole rows x columns pixel map lit into another of the same size, the lights placed over
// the map itself (the dialog's preview and the styles' thumbnails; never masked).
void compute_subsamples(const UInt32* source, UInt32* dest, short rows, short columns);
inline void cl_compute_lighting(const UInt32* source, UInt32* dest, short rows, short columns) {
    compute_subsamples(source, dest, rows, columns);
}

// Lights rect of the picture in place, the selection blending the rows when masked; false when
// the user stopped it (the rows put back).
bool compute_lighting(picture* target, const Rect& rect, bool masked);

// The effect: the dialog unless played back, then the lit target with its undo and token.
void do_lighting(bool played_back);

// The dialog (LightingDialog.cpp); true means apply.
bool collect_lighting(picture* target, const Rect& rect, bool masked);

bool proc_lighting(short mode, session_channel* c, token_header* h, char** text, bool);
void rec_lighting();
void install_lighting();
