// The Undo and Redo commands and their update functions. Whether there is something to undo or
// redo is the document model's: they read its "enable-undo" and "enable-redo" data sources.
#pragma once

#include "commands/table/CommandParams.h"

void CMDUndo(const CMDParams& p);
void CMDUndoUpdate(const CMDUpdateParams& p);
void CMDRedo(const CMDParams& p);
void CMDRedoUpdate(const CMDUpdateParams& p);

bool can_undo();
bool can_redo();

// Installs the menu services that the document model calls back into.
void install_edit_menu_undo_services();
