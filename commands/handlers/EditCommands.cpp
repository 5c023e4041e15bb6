#include "commands/handlers/EditCommands.h"

#include "commands/menus/EditMenu.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/MenuItems.h"
#include "commands/table/CommandTable.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"

bool can_undo() { return g_UndoState.getValue(); }
bool can_redo() { return g_RedoState.getValue(); }

void CMDUndo(const CMDParams&) {
    if (can_undo()) undo(false);
}

void CMDUndoUpdate(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    update_item_enabled(p, can_undo());
}

void CMDRedo(const CMDParams&) {
    if (can_redo()) redo();
}

void CMDRedoUpdate(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    update_item_enabled(p, can_redo());
}

void install_edit_menu_undo_services() {
    UndoServices s = undo_services();
    s.undo_paste_enables = undo_paste_enables;
    s.menu_update = menu_update;
    install_undo_services(&s);
}
