// The colour palette's controls: the hue ring, the saturation-lightness triangle, the hue
// strip, the colour squares, the HSV square readout and the three colour sliders. The hit and
// indicator geometry are pure functions of a rectangle, a picture size and a point; the
// palette procedures installed under their names drive the current colours with them.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

struct PickerPoint {
    short h, v;
};

// The hue under a point of the ring's rectangle; `pressed` for the press itself, whose vector
// is taken one pixel toward the lower left.
UInt8 ring_hue_at(const Rect& r, short h, short v, bool pressed);
// The indicator's top-left for a hue, for an indicator iw by ih.
PickerPoint ring_indicator(const Rect& r, UInt8 hue, short iw, short ih);

struct SatLight {
    UInt8 s, l;
};
// The saturation and lightness under a point of the triangle's rectangle, for a picture
// width by height.
SatLight triangle_hit_at(const Rect& r, short width, short height, short h, short v);
PickerPoint triangle_indicator(const Rect& r, short width, short height, UInt8 s, UInt8 l, short iw,
                               short ih);
// The triangle's picture for a hue: each row's covered columns are written (top byte 0), the
// rest left as they are. `pixels` holds width × height words, row after row.
void triangle_picture(UInt32* pixels, short width, short height, UInt8 hue);

UInt8 hue_strip_at(const Rect& r, short h, short v);
PickerPoint hue_strip_indicator(const Rect& r, UInt8 hue, short iw, short ih);

// The HSV square readout's value texts, by mode (0 per cent, 1 decimal, 2 hexadecimal) and
// channel byte.
std::string color_value_text(short mode, UInt8 channel);
// The hue (red at 0, on a byte-sized circle), saturation and value (the largest channel) the
// readout shows for an RGB colour, in bytes 24-31, 16-23 and 8-15.
UInt32 readout_hsv(UInt32 rgb);
extern short report_rgb;
short get_report_rgb();
// The mode after a click, with or without Shift.
short next_report_mode(short mode, bool shift);

extern bool picking_color;
extern UInt32 last_picked_color;

// Grey mode: a channel or a layer mask of the current document is being edited, so colours
// are shown and painted as the grey their blue byte gives.
bool is_grayscale_mode();
// The current colour as one dab of the brush would vary it (the brush's colour variability),
// in grey form in grey mode: what the effects that fill with the brush's colour take.
UInt32 compute_variable_pixel();

// The colour palette's procedures, installed as operations under their names.
void install_color_picker_procedures();
