// Soften, Sharpen, High Pass and Motion Blur through the disc filter: one dialog routine with a
// live preview whose sliders redraw it while dragged, the bodies, and their script tokens. Only
// Motion Blur has a menu command of its own; the other three run when their tokens play back.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class picture;
struct Rect;

enum : short { kFocusMotionToken = 9, kFocusSharpenToken = 20, kFocusSoftenToken = 21, kFocusHighpassToken = 22 };

// The parameters, kept while the program runs.
extern float soften_radius, sharpen_radius, sharpen_highlight, sharpen_shadow, highpass_radius;
extern float motion_radius, motion_angle, motion_thinness;

void do_soften(bool played_back);
void do_sharpen(bool played_back);
void do_highpass(bool played_back);
void do_motion_blur(bool played_back);

// The dialog of a disc-filter kind over rect of target; true on OK (the parameters then hold
// the sliders' values), false on Cancel (the parameters put back) or when it cannot be made.
// b and c are null for Soften and High Pass.
bool disc_filter_settings(picture* target, const Rect* rect, short kind, float* radius, float* b, float* c,
                          bool masked);

void rec_soften();
void rec_sharpen();
void rec_highpass();
void rec_motion_blur();
bool proc_soften(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_sharpen(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_highpass(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_motion_blur(short mode, session_channel* c, token_header* h, char** text, bool);

// Their script handlers.
void install_focus_effects();
