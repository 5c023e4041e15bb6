// The commands that change a document's selection as a whole: rectangle and oval selections,
// Select All, Reselect, Remove Selection, Deselect, showing and hiding the marquee and the
// selection's conversion to a path or to shapes, with their recorders and script commands.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;

// Style 0 replaces the selection with the rectangle, 1 adds it, 2 subtracts it; false (and
// nothing changed) when its shape cannot be made. A feathered rectangle (16.16 pixels) is
// recorded as the path it is.
bool make_rect_selection(canvas* c, const Rect& r, short style, bool save_undo, Fixed feather = 0);
bool make_new_rect_selection(canvas* c, const Rect& r, bool save_undo);
void make_new_oval_selection(canvas* c, const Rect& r);
// Select All of the current document (its floaters dropped first when asked).
void do_selection_all(bool drop_first);
// The whole picture selected without undo or recording (a new frame).
void new_frame_select_all();
// Select All Layers.
void do_select_all();
void do_selection_reselect(canvas* c);
void do_selection_remove(canvas* c);
// Hides the selection, keeping its mask and paths (Deselect); records "sel_none".
void do_selection_none(canvas* c);
// Empties the selection: mask cleared under it, paths deleted; the active flag is kept.
void clear_selection(canvas* c);
// clear_selection but for the selection bytes themselves: the rectangle whose bytes are still to
// be made unselected (as clear_friskets makes them), for a caller that writes them in its own pass.
Rect clear_selection_marks(canvas* c);
// Shows or hides the marching ants of the document's view; the do_ form records it.
void set_marquee_state(canvas* c, bool show);
void do_set_marquee_state(canvas* c, bool show);
// The selection's tracer and shape converter come with their own subsystems: until then these
// change nothing and answer false.
bool do_selection_to_path(canvas* c);
bool do_selection_to_shape(canvas* c);

void rec_rect_selection(const Rect& r, short style, short antialias);
void rec_reselect();
void rec_remove_selection();
void rec_marquee_state(bool show);
void rec_deselect(bool none);
void rec_transform_selection();

bool proc_rect_selection(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_reselect(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_remove_selection(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_marquee_state(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_deselect(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_transform_selection(short mode, session_channel* c, token_header* h, char** text,
                              bool alt);

// The script commands above, for the registry.
void install_selection_scripts();
