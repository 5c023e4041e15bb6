// Correct Colors: the red, green, blue and master curves edited in the dialog, previewed through
// the transfer tables, applied on OK and recorded as token 220, which carries the four composed
// tables rather than the curves.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

enum : short { kCorrectColorsToken = 220 };

// The effect; played_back is not used (a played token applies its tables directly).
void do_correction_window(short played_back);
void rec_color_correction();
bool proc_color_correction(short mode, session_channel* c, token_header* h, char** text, bool);
// One curve of the text form into table (256 bytes): "hex_data" lines of two-digit bytes, white
// space between them allowed, until a line brings the count to 256. A line that carries more,
// or a byte that is not two hex digits, fails with the bad-hex error.
bool parse_correction_curve(UInt8* table);

// The tonal effects' script handlers: Brightness/Contrast, Correct Colors and Equalize.
void install_transfer_effects();
