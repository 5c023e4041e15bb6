// The canvas's impasto lighting: its lighting object and depth plane, clearing the depth, the
// stored record of documents and the script commands of the lighting, its display and clearing.
#pragma once

#include <cstddef>

#include "platform/frameworks/ZoziruvaLighting.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class picture;

enum : short {
    kImpastoLightingToken = 297,
    kImpastoToggleToken = 298,
    kClearImpastoToken = 299,
};

inline constexpr size_t kPackedEmapImpastoLength = sizeof(packed_emap_impasto);

// Gives the canvas its lighting object (default lights, computed map) and its depth plane;
// false when the object cannot be had.
bool create_impasto(canvas* c);
// The Clear Impasto command: the current image layer's depth, or the canvas's, back to flat,
// undoable; records token 299.
void clear_impasto();
// Redraws the whole current canvas.
void image_update();
// After the clone source changed: the relief that mirrors it is redrawn.
void impasto_new_clone();
// Shows or hides the canvas's impasto (made on first use) and records it when it changed.
void set_impasto_shown(canvas* c, bool shown);

// The 'EIMP' record of a document: the canvas's lighting in file order, 702 bytes.
void write_emap_impasto_record(emap_impasto& lighting, UInt8 out[kPackedEmapImpastoLength]);
// Reads a stored record into the canvas: only exactly 702 bytes with 1 to 20 lights are taken;
// otherwise false, and the canvas keeps (or gets) the default lighting. Shows impasto when read.
bool read_emap_impasto_record(canvas* c, const UInt8* bytes, size_t length);

void rec_impasto_lighting(emap_impasto* lighting);
void rec_impasto_toggle(bool visible);

bool proc_impasto_lighting(short mode, session_channel* channel, token_header* header, char** text,
                           bool alternate);
bool proc_impasto_toggle(short mode, session_channel* channel, token_header* header, char** text,
                         bool alternate);
bool proc_impasto_clear(short mode, session_channel* channel, token_header* header, char** text,
                        bool alternate);

// The three handlers, before the scripts are initialised.
void install_impasto_scripts();

// The colour a lit relief mirrors from the source picture at (x, y), given in 1/8192 of its
// width and height: sampled bilinearly between its pixels, held to its edges, each channel as
// byte x 16. False without a picture.
bool reflection_clone_color(picture* source, long x, long y, short rgb[3]);
