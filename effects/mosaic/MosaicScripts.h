// The mosaic's ten script commands: recorders, and handlers that register, read the text form,
// print it, play the token on the current document and list its values. Laying, erasing and
// recolouring carry their tiles or tile locations; the others carry a colour, a switch or
// nothing.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;

struct mosaic_tile;

constexpr short kResetMosaicToken = 222, kRerenderMosaicToken = 223, kTilesIntoMaskToken = 224,
                kRespectEdgeToken = 225, kAllocFdToken = 226;

void rec_lay_tiles(const std::vector<mosaic_tile*>& tiles);
void rec_erase_tiles();
void rec_color_tiles();
void rec_init_mosaic();
void rec_grout_color_change();
void rec_respect_edge(bool on);
void rec_reset_mosaic();
void rec_rerender_mosaic();
void rec_render_tiles_into_mask();
void rec_alloc_fd();

// Every tile taken out of doc into one undo step (edge tiles too, respect edge turned off), the
// picture's colours filled with the grout colour (alpha kept), and "reset_mosaic" recorded.
bool reset_mosaic(canvas* doc);
// Erases the tile under the 16.16 picture point, never an edge tile, noted in the undo step the
// first erased tile opens (*any: a tile went before; *opened: the step is open), its place
// painted again; true when a tile went.
bool process_eraser_point(canvas* doc, SInt32 x, SInt32 y, bool* any, bool* opened);

// A 16.16 point inside the tile's outline that picks it: its bounds' centre when that lies
// inside, else the middle of the first span a row through the tile crosses.
void tile_location(const mosaic_tile* t, SInt32* x, SInt32* y);

bool proc_lay_tiles(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_erase_tiles(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_color_tiles(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_init_mosaic(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_grout_color_change(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_reset_mosaic(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_rerender_mosaic(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_render_tiles_into_mask(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_respect_edge(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_alloc_fd(short mode, session_channel* c, token_header* h, char** text, bool alt);

// The ten handlers added to the registry, and the mosaic's record service pointed at the
// recorders.
void install_mosaic_scripts();
