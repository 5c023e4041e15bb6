// Posterize, Negative and Video Legal Colors: the menu commands and script commands that run
// their pixel rules through the effect frame.
#pragma once

#include "scripts/registry/ScriptRegistry.h"

class picture;
struct Rect;

enum : short { kPosterizeToken = 23, kNegativeToken = 24, kVideoLegalToken = 66 };

// The parameters, kept while the program runs: the dialogs start from them.
extern short posterize_levels;  // 8 at start
extern short vl_system;         // 1 NTSC (at start), 2 PAL

// played_back: run from a script, no dialog and no question.
void do_posterize(short played_back);
void do_negative();
void do_video_legal(short played_back);

// The pixel routines (the preview writes into the dialog's preview).
void posterize(picture* target, const Rect* rect, short levels, bool masked, bool preview);
bool negate(picture* target, const Rect* rect, bool masked);
void video_legal(picture* target, const Rect* rect, short system, bool masked, bool preview);

void rec_posterize();
void rec_negative();
void rec_video_legal();
bool proc_posterize(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_negative(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_video_legal(short mode, session_channel* c, token_header* h, char** text, bool);

// Their script handlers.
void install_pixel_effects();
