// The gradient palette's controls over the current gradient: the angle ring with its
// indicator (a command-drag of a spiral gradient turns its spirality instead), the angle shown
// in degrees, the preview square that spins while pressed, and their start-up. Main thread only.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"

struct masked_24_bit_object;
struct rect_program_object;

extern bool spiral_tracking;
extern SInt32 spiral_angle;

// A press on the ring, tracked to the release; one off the ring's shape is left alone.
// True when the press was on the ring's own pixels and turned it.
bool grad_ring_hit(masked_24_bit_object* object, EventRecord* event);
// The spirality as the angle display shows it while the ring turns it: "%4.1f" with the
// user's decimal separator, its first four characters.
std::string spirality_text(SInt32 spirality);
void grad_ring_ind_proc(masked_24_bit_object* object);
// Shows the angle in degrees (or, while the spirality is tracked, the spirality).
void grad_angle_update_proc(bool immediate);
// The angle a ring press at (h, v) gives: 16.16 radians, counter-clockwise from the right,
// 0 to a whole turn.
SInt32 ring_angle(const Rect& ring, short h, short v, bool first);
// The spirality after the ring turned from angle m to l, the short way round: a whole turn
// changes it by 1.0.
SInt32 spiral_step(SInt32 spirality, SInt32 m, SInt32 l);
// The angle shown in whole degrees, 0..359, of a 16.16 radian angle.
short shown_degrees(SInt32 angle);
void grad_square_hit(rect_program_object* object, EventRecord* event);
void grad_rotates();
void init_grads();
// Redraws the name, square, strip and fill-source preview.
void select_two_point_ramp();
void install_gradient_controls();
