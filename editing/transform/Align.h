// Align: the selected layers of the current document lined up along their left edges, centres or
// right edges, and their top edges, centres or bottom edges, within the rectangle that holds them
// all. Raster layers count by their non-empty pixels, shapes by their exact 16.16 bounds. One use
// is one undo step, recorded as "align".
#pragma once

#include "platform/core/MacTypes.h"

class cruiser;
struct session_channel;
struct token_header;

enum : short {
    kAlignToken = 172,
    kAlignLeft = 0,  // or top
    kAlignCentre = 1,
    kAlignRight = 2,  // or bottom
    kAlignNone = 3,
};

// The dialog, installed by the program: the two alignments; false when cancelled.
extern bool (*align_parameters)(short* h, short* v);

// The command: the dialog, then the alignment, recorded.
void align();
// Aligns the selected layers; values outside 0 to 3 do nothing.
void align_proc(short h, short v);

void rec_align(short h, short v);
bool proc_align(short mode, session_channel* c, token_header* h, char** text, bool);

// Registers the script command.
void install_align();
