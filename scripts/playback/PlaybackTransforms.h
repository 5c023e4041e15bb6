// Mapping recorded positions onto the current selection: a script recorded on one rectangle
// plays on another with its points moved and scaled by the playback state's mapping. Handlers
// call these only while the state's mapping is active.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/playback/Playback.h"

// The state whose mapping a handler's played values go through, from the handler's text
// argument in play mode; null when values play as recorded.
inline const playback_state* mapping_of(char** text) {
    const playback_state* s = playing_state(text);
    return s && s->mapping_active ? s : nullptr;
}

// A 16.16 point, x then y.
void xform_fixed_pnt(const playback_state* state, SInt32* point);
// An integer point; a coordinate that would be negative becomes 0.
void xform_pnt(const playback_state* state, Point* point);
void xform_Rect(const playback_state* state, Rect* rect);
// A point in pixels, x then y, to the nearest 1/65,536 pixel.
void xform_double_pnt(const playback_state* state, double* point);
// Distances keep their sign and are not clamped.
void xform_delta_x(const playback_state* state, SInt16* distance);
void xform_delta_y(const playback_state* state, SInt16* distance);
// A size in 16.16 (a brush radius, a spacing) follows the horizontal scale, truncated.
Fixed xform_size(const playback_state* state, Fixed size);
