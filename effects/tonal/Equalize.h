// Equalize: the target's tonal range stretched between a black and a white point taken from its
// histogram, the midtones bent by a gamma marker, previewed through the transfer tables and
// applied with one table for every channel; token 50.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class picture;
struct Rect;

enum : short { kEqualizeToken = 50 };

extern SInt16 marker1, marker2;  // black and white points, 0..255
extern Fixed fixed_gamma;        // the gamma slider's value, 0..1 (0.5 at start)
extern SInt16 gammaval;          // its thumb's place along the track, 0..gammawidth
extern SInt16 gammawidth;        // the track's length in pixels (178 at start)
extern UInt32* popularity;       // the target's 256 counts, once the dialog has been opened
// The range a track length may have.
constexpr SInt16 kGammaWidthMin = 50, kGammaWidthMax = 300;

// The table from the markers and the gamma place (each first kept within its range).
void compute_equalize_table(UInt8* table);
// The counts of the rectangle of picture (its luminance, or a selected channel's or mask's
// values) and the markers set from them. False when the counts cannot be had.
bool compute_histogram(picture* p, const Rect& rect);
// The tables from the globals and the preview's area redrawn.
void eq_changeproc(bool entire);
// The Entire Image switch changed: the selection's limit lifted or put back, the preview redrawn.
void eq_entire_changed(bool entire);
// The table applied; false when stopped or there was nothing to change.
bool apply_equalization(bool entire);

void eq_selection(short flag);
void rec_equalize(bool entire);
bool proc_equalize(short mode, session_channel* c, token_header* h, char** text, bool);
