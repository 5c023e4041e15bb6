// Printable Colors: every colour of the target replaced by the colour it prints as under the
// printer setting in force (or the standard one, set up for the run): each pixel separated into
// inks and the inks predicted back to RGB by the separation engine.
#pragma once

#include "scripts/registry/ScriptRegistry.h"

class picture;
struct Rect;

enum : short { kPrintableToken = 10, kPrintableDialog = 104 };

// played_back: run from a script, without the dialog.
void do_enforce_printables(short played_back);
// The pixel routine over rect of the picture (the dialog's preview with preview); separations
// must be going.
void enforce_printables(picture* target, const Rect* rect, bool use_mask, bool preview);
void rec_enforce_printables();
bool proc_enforce_printables(short mode, session_channel* c, token_header* h, char** text, bool);
void install_printable_colors();
// The name of the printer setting separations use (a Pascal string), from the program's texts.
const unsigned char* printer_setting_name();
