// The Brush Creator's ties to the program: its scratch pad's backgrounds reach the colour
// picker, the other documents and the redraw, and its command opens its window, or brings
// the open one to the front.
#pragma once

void install_brush_creator_host();
// The Brush Creator command: the open Brush Creator window comes to the front, else a new one
// opens on a fresh scratch pad.
void do_brush_lab();
