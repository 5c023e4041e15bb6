#include "commands/handlers/EditCommands.h"

#include "commands/menus/EditMenu.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"

void CMDUndo(const CMDParams&) {
    if (g_UndoState.getValue()) undo(false);
}

bool CMDUndoUpdate(const CMDUpdateParams&) { return g_UndoState.getValue(); }

void CMDRedo(const CMDParams&) {
    if (g_RedoState.getValue()) redo();
}

bool CMDRedoUpdate(const CMDUpdateParams&) { return g_RedoState.getValue(); }

void install_edit_menu_undo_services() {
    UndoServices s = undo_services();
    s.undo_paste_enables = undo_paste_enables;
    s.menu_update = menu_update;
    install_undo_services(&s);
}
