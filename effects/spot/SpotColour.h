// Serigraphy: new layers, each one flat fill colour wherever the target's colours lie close to
// a picked centre colour (the affinity potential softened by `edge` and cut at the threshold,
// the border anti-aliased, the coverage in the layer's mask byte). While the dialog is open a
// press or drag in the document picks the centre colour; each press of Make Layer adds a layer
// named after its colour family, its settings as its note, all in one undo record that Cancel
// takes back.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class layer;
class picture;
struct Rect;

enum : short { kSpotColorToken = 306, kSpotColorDialog = 533 };

// Writes the spot colour of rect (in the source's coordinates) into the destination layer at
// the same document place or, previewing, into the dialog's preview over the source. masked:
// the coverage is kept within the selection (combined into the mask byte).
void spot_color_rect(picture* source, picture* destination, const Rect* rect, bool masked, bool preview);
// The string list 1 entry naming a layer of that fill colour by its colour family.
short spot_layer_name_index(UInt32 fill);
// An empty image layer of the current document over its effect rectangle (or the whole of it)
// named by string (list 1, name_index) made unique and linked on top (the caller records it in
// the open undo record once it is filled); null, after the alert, when it cannot be made.
layer* effect_make_layer(short name_index, UInt32 value, bool over_rect);
// One layer from the current settings, recorded as its token (in a dialog's run once OK closes
// it); null when none could be made or the user stopped it (the stopped layer is taken out again).
layer* create_spot_layer(picture* target, const Rect& rect, bool masked, bool over_rect);
// The settings as the token's text line (cut to 255 characters).
void spot_color_text(char* out, size_t size);
// Whether colour's low 24 bits are one of the list's.
bool in_color_set(const UInt32* list, short count, UInt32 colour);

void do_spot_color(short played_back);
void rec_spot_color();
bool proc_spot_color(short mode, session_channel* c, token_header* h, char** text, bool);
void install_spot_color();
