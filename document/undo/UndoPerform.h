// Performing undo and redo: the newest record (or group) of the current document exchanges what
// it holds with the document's state and moves to the other list. Every kind either exchanges
// or turns into its partner kind, so one procedure serves both directions. Also the script
// commands "undo" and "redo" and the checkpoints of plug-ins.
#pragma once

#include "document/undo/UndoStore.h"
#include "scripts/registry/ScriptRegistry.h"

class cruiser_group;

constexpr short kUndoToken = 35;
constexpr short kRedoToken = 154;

// With discard the records are disposed instead of moving to the redo list, and nothing is
// redrawn or recorded.
void undo(bool discard);
void redo();
void undo_redo_inner(undo_stack_entry* entry);
// Undoes and disposes every record newer than marker (a get_undo_checkpoint value); true when
// anything was undone.
bool revert_to_undo_checkpoint(void* marker);
void undo_friskets(undo_stack_entry* entry, bool trace, bool take_flags);
// The top-level element of doc's list that holds layer at some depth; null when layer is
// itself at the top or not found.
cruiser_group* undo_outermost_enclosing_group(cruiser_group* doc, cruiser_group* layer);

bool proc_undo(short mode, session_channel* channel, token_header* header, char** text,
               bool alternate);
bool proc_redo(short mode, session_channel* channel, token_header* header, char** text,
               bool alternate);
void rec_undo();
void rec_redo();

// The area redrawn after one record, and whether a plug-in layer must render instead.
extern Rect undo_redraw;
extern bool do_pf_rerender;
