#include "commands/handlers/EditCommands.h"

#include "commands/menus/EditMenu.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/MenuItems.h"
#include "commands/table/CommandTable.h"
#include "commands/update/MenuCategories.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"

bool can_undo() { return g_UndoState.getValue(); }
bool can_redo() { return g_RedoState.getValue(); }

namespace {

// Undo and Redo wait while the transform tool holds changes not yet applied, and leave a
// locked current layer as it is.
bool undo_offered_now() { return get_update_cat_value(3) != 0 && get_update_cat_value(183) == 0; }

}  // namespace

void CMDUndo(const CMDParams&) {
    if (can_undo()) undo(false);
}

void CMDUndoUpdate(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    update_item_enabled(p, can_undo() && undo_offered_now());
}

void CMDRedo(const CMDParams&) {
    if (can_redo()) redo();
}

void CMDRedoUpdate(const CMDUpdateParams& p) {
    CMDGenericUpdate(p);
    update_item_enabled(p, can_redo() && undo_offered_now());
}

void install_edit_menu_undo_services() {
    UndoServices s = undo_services();
    s.undo_paste_enables = undo_paste_enables;
    s.menu_update = menu_update;
    install_undo_services(&s);
}
