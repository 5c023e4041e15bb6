// The selection palette's settings and the operations behind its controls: the mask colour, the
// path-drawing mode, clearing the selection; and their script commands "mask_color",
// "transparent_mask" (read and kept, playing it changes nothing), "clear_friskets" and
// "frisket_draw_mode". A played token is checked field by field before anything is done.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;

// The mask colour, 0x00RRGGBB.
extern UInt32 frisket_color;
// Stores the colour, shows it, redraws the current document and records it.
void set_mask_color(UInt32 colour);

// The current document's path-drawing mode: 0 off, 1 inside the selection, 2 outside.
short get_pencil_value();
// external_set_pencil, then the mode recorded.
void frisket_draw_select(short mode);
void rec_frisket_draw_mode(short mode);

// The path display brought up to date (a drawing mode with nothing left to draw through goes
// off); inval_frisket_commands is fri_reset(true).
void fri_reset(bool refresh);
void inval_frisket_commands();
// A document became current, was read, or had its paths played: the path display, the feather
// slider (back at 0) and the mode buttons follow it, and the brush procedures are chosen again.
void frisket_new_file();

// The feather slider's value (16.16 pixels, 0 to 50) taken, then given to the selected paths.
void set_path_feather(long radius);
void feather_sel_respond_proc();
// Gives the document's selected paths the slider's feather and renders them again; a pixel
// selection cannot take it (an alert, and the slider back at 0). With no path selected the value
// waits for the next path the selection tools make.
void set_feather(canvas* c);

// The palette's Clear: the selection cleared, the drawing mode off once no path is left, the path
// display and the menus brought up to date. Smooth: the selected paths smoothed as one undo step.
void frisket_clear_btn_proc();
void frisket_smoothen_btn_proc();

// Clears the current document's selection as one undo step: a pixel selection is cleared and
// recorded as "clear_friskets"; otherwise the selected paths are deleted.
void clear_out_frisket();
void rec_frisket_clear();

constexpr short kFrisketClearToken = 27, kFrisketDrawModeToken = 28;
constexpr short kMaskColorCategory = 221, kPencilCategory = 223, kPathFeatherCategory = 257;
constexpr Fixed kMaxPathFeather = 50 << 16;
constexpr short kTransparentMaskParameter = 63, kMaskColorParameter = 64;

bool proc_mask_color(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_transparent_mask_check_box(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_frisket_clear(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_frisket_draw_mode(short mode, session_channel* c, token_header* h, char** text, bool alt);

void install_selection_palette_scripts();
