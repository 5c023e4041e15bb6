// The paper palette's controls: the scale, contrast and brightness sliders (the texture and its
// preview rebuilt while dragging, the change recorded on release), the directional and invert
// switches, and the preview square whose texture follows a drag without moving the paper under
// the document. Main thread only.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"

struct slider;
struct rect_program_object;

constexpr short kPaperPreviewCategory = 252, kPaperNameCategory = 251;
// The sliders' range, 16.16: scripts are held to it too.
constexpr Fixed kPaperSliderLow = 0x4000, kPaperSliderHigh = 0x40000;

// The preview's own origin; it never moves the paper the document is painted on.
extern SInt16 local_paper_x_org, local_paper_y_org;

Fixed clamp_paper_slider(long value);
// Rebuilds the current texture from the library and redraws the preview.
void pp_on_change(bool dragging);
void pp_scale_stuffer(slider* s);
void pp_contrast_stuffer(slider* s);
void pp_brightness_stuffer(slider* s);
void pp_scale_changeproc();
void pp_contrast_changeproc();
void pp_brightness_changeproc();
void pp_scale_respond();
void pp_contrast_respond();
void pp_brightness_respond();
void toggle_directional_paper_grain();
void toggle_invert_grain();
// Fills the picture block (an 8-byte rectangle, then 32-bit pixels) with the grain from the
// preview origin, at status 2.
void compute_paper_square(Handle picture, short status);
void paper_square_hit(rect_program_object* object, EventRecord* event);
void install_paper_controls();
