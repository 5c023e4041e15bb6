// Grid Paper: the grid of grid_paper_definition painted into the current layer (or the document
// within its selection), undoable and stoppable, recorded as script token 74 "grid_paper".
#pragma once

#include "scripts/registry/ScriptRegistry.h"

struct grid_def;

constexpr short kGridPaperToken = 74;

// Unless from a script the Grid Options dialog (the "grid_options" operation) runs first on
// grid_paper_definition; Cancel ends it.
void do_grid_paper(bool fromScript);
void rec_grid_paper(const grid_def* g);
bool proc_grid_paper(short mode, session_channel* c, token_header* h, char** text, bool);

// The options dialog Grid Paper asks first (true on OK); installed by the interface.
void set_grid_paper_options_dialog(bool (*options)(grid_def* g));

// The script handler, installed at start-up.
void install_grid_paper();
