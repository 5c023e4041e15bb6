// The wind direction: the way watercolour diffuses, the variant's diffuse-direction in radians
// (0 to the right, growing counter-clockwise on screen). A dial shows it as an arrow and sets it
// by a drag; a text beside the dial shows whole degrees; scripts carry it as a token of its own.
// The palette side (the dial's picture, its tracking) calls these with plain pixels and points.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

constexpr short kWindDirectionToken = 320;
constexpr short kWindDirectionCategory = 346, kWindDirectionTextCategory = 347;
constexpr float kWindFullTurn = 6.2831855f;

// One tracked pointer position, dial pixels from the picture's top left (16.16), with the
// picture's size: sets the direction from the centre toward it; false when it did not change
// (the pointer within 3 pixels of the centre gives no direction).
bool wind_direction_track(Fixed h, Fixed v, short width, short height);
// Paints the dial picture (0x00RRGGBB under a mask byte that is kept): mid grey, the arrow
// pointing the current way and the dot at the centre in black.
void wind_direction_draw(UInt32* pixels, short width, short height);
// The direction in whole degrees as the indicator shows it (0 to 359).
int wind_direction_degrees(float direction);
// Sets the indicator's text from the current direction.
void wind_direction_update_proc(bool flag);

// The token with the current direction, to every recording channel or to one.
void rec_wind_direction_change();
void rec_wind_direction_change_direct(session_channel* channel);
bool proc_wind_direction_change(short mode, session_channel* channel, token_header* header, char** text,
                                bool alternate);
