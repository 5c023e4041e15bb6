// What text edits and text commands record into the scripts being recorded. Each writes one
// token to every recording channel.
#pragma once

#include "platform/core/MacTypes.h"

class text_cruiser;

// A new text layer made at the 16.16 document point (x, y).
void rec_text_create(Fixed x, Fixed y);
// A typed character (13 a line break), a backward deletion, a clear, a cut and a paste (UTF-8
// text), each with the selection it replaced (start, end) as it was.
void rec_text_char(UInt32 start, UInt32 end, long code);
void rec_text_delete(UInt32 start, UInt32 end);
void rec_text_clear(UInt32 start, UInt32 end);
void rec_text_cut(UInt32 start, UInt32 end);
void rec_text_paste(UInt32 start, UInt32 end, const char* text);
void rec_text_to_layers();
void rec_text_to_shapes();
// Every setting of the text layer, and its path with its place.
void rec_text_parameter_change(text_cruiser* layer);
void rec_text_curve_change(text_cruiser* layer);
// The older command that took count shape layers of typed text away.
void rec_text_backspace(short count);
