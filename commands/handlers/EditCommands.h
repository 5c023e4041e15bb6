// The Undo and Redo commands and their update functions. Whether there is something to undo or
// redo is the document model's: the update functions read its "enable-undo" and "enable-redo"
// data sources.
#pragma once

struct ItemData;

// The arguments of a command handler and of a command's update function.
struct CMDParams {
    short flag;
    short menu;
    short item;
    void* key_event;
};
struct CMDUpdateParams {
    bool apply;
    short menu;
    short item;
    ItemData* item_data;
};

void CMDUndo(const CMDParams& p);
bool CMDUndoUpdate(const CMDUpdateParams& p);
void CMDRedo(const CMDParams& p);
bool CMDRedoUpdate(const CMDUpdateParams& p);

// Installs the menu services that the document model calls back into.
void install_edit_menu_undo_services();
