// Snapshots of a text layer's settings and of its path, for undo (which exchanges a snapshot
// with the layer's present state, so that one record serves undo and redo) and for the script
// commands that carry them.
#pragma once

#include <memory>

#include "editing/text/Vector2D.h"
#include "platform/core/MacTypes.h"

class CFont;
class text_cruiser;

struct text_parameters {
    Vector2D centre;
    CFont* font = nullptr;
    SInt32 justification = 0;
    float point_size = 24, ratio = 0.5f, angle = 0, slant = 0, tracking = 0, leading = 1;
    SInt32 shadow_method = 0;
    SInt32 curve_mode = 0;
    float text_offset = 0;
    UInt32 colour = 0;  // 0x00RRGGBB
    float opacity = 1;
    SInt16 composite_method = 0;
    float blur = 0;
    SInt32 blur_method = 0;
    float motion_direction = 0;
    UInt32 shadow_colour = 0;
    float shadow_opacity = 1;
    SInt16 shadow_composite_method = 0;
    float shadow_blur = 0;
    SInt32 shadow_blur_method = 0;
    float shadow_motion_direction = 0;
    Vector2D shadow_offset;
};

struct text_curve_parameters {
    std::unique_ptr<char[]> packed;  // the path in its packed form; null when none could be kept
    SInt32 size = 0;
    Vector2D centre;
};

void save_text_parameters(text_cruiser* layer, text_parameters& p);
// Every value exchanged with the layer's text, which is then laid out and drawn again.
void swap_text_parameters(text_cruiser* layer, text_parameters& p);
void save_text_curve_parameters(text_cruiser* layer, text_curve_parameters& p);
// False, nothing exchanged, when the snapshot holds no path, memory runs out or the path it
// holds cannot be read.
bool swap_text_curve_parameters(text_cruiser* layer, text_curve_parameters& p);

// Whether a snapshot's values are ones a text can take: finite numbers within what the settings
// hold, shares of 0 to 1, and known justification, shadow, curve and blur kinds.
bool text_parameters_valid(const text_parameters& p);

// Undo and redo of settings and path snapshots (kinds 11 and 12 of the undo records).
void install_text_snapshot_undo_services();
