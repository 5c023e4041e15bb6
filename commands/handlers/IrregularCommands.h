// Entry points of the handlers that do more than call one operation, and the switches they
// hold while an operation runs.
#pragma once

#include "commands/table/CommandParams.h"

struct palette_obj;
struct EventRecord;

// Toggled by the escape-mode command.
extern bool escape_mode;
// True only while a paste in place runs.
extern bool paste_in_register;
// True only while a movie plays.
extern bool movie_playing;

// Selects the transform tool when another is current, sets its mode (0 perspective distort,
// 1 distort, 2 skew, 3 rotate, 4 scale, 5 move) and shows the mode on the property bar.
void SetTransformMode(short mode);
// With a brushing tool: the brush grain moved by delta, held to 0..1.
void ChangeGrainBy(double delta);
// With a brushing tool, the brush opacity; with the layer adjuster, the layer opacity.
void SetOpacityTo(double percent);
void CMDGrabVideo(short source);
// The source-image palette button: 1 when it ran the source-image command.
short source_image_hit(palette_obj* object, EventRecord* event);
