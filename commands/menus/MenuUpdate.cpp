#include "commands/menus/MenuUpdate.h"

#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuState.h"
#include "commands/update/MenuCategories.h"
#include "framework/items/ItemFactory.h"
#include "painting-aids/underpainting/UnderpaintingControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/qd/Cursors.h"
#include "scripts/registry/ScriptRegistry.h"
#include "window/document/EditArea.h"

bool dont_flo_reset = false;
// dont_scr_reset belongs to the script list (scripts/list/ScriptList.cpp).

namespace {

constexpr short kLastEffectCategory = 115;
constexpr short kSecondLastEffectCategory = 116;

MenuRef application_menu() { return GetMenuInfo("MenuFile|Lumivar_Menu").menu; }

}  // namespace

void menu_update() {
    if (full_playback || in_modal_menu_state || customizing_keys || tearing_off_menu ||
        (dont_flo_reset && dont_scr_reset))
        return;
    complete_menu_update();
    need_DrawMenuBar = true;
    // The current window's modified mark follows its document, whatever command changed it;
    // the Brush Creator's scratch document is never marked.
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    const canvas* doc = area ? area->GetCanvas() : nullptr;
    if (doc && !doc->brush_lab_canvas && area->GetWindow())
        UpdateWindowModification(area->GetWindow(), bool(doc->changed));
}

void UpdateWindowModification(WindowRef window, bool modified) {
    if (bool(IsWindowModified(window)) == modified) return;
    SetWindowModified(window, modified);  // redraws the frame that shows the mark
}

void update_last_commands() {
    update_menu_category(kLastEffectCategory, 1);
    update_menu_category(kSecondLastEffectCategory, 1);
    menu_update();
}

void modal_menu_state(bool on) {
    using Vexlo::Lumivar::Framework::ItemFactory;
    if (on) {
        disable_enable_all_menu_items(false);
        in_modal_menu_state = true;
        UpdateContainer("MainLumivarMenuBar", false);
        UpdateContainer("PaletteMenus", false);
        // The application menu is one of the main bar's menus here: it stays usable as a
        // whole, without its about item.
        if (MenuRef app = application_menu()) {
            EnableMenuItem(app, 0);
            DisableMenuItem(app, 1);
        }
        DrawMenuBar();
        ItemFactory::instance()->notify("show-modal");
    } else {
        in_modal_menu_state = false;
        UpdateContainer("MainLumivarMenuBar", true);
        UpdateContainer("PaletteMenus", true);
        menu_update();
        ItemFactory::instance()->notify("close-modal");
    }
    UpdateUnderpaintingControls();
}

void begin_modal_dialog(DialogRef dialog, short ok, short cancel) {
    InitCursor();
    ShowWindow(GetDialogWindow(dialog));
    SetDialogDefaultItem(dialog, ok);
    SetDialogCancelItem(dialog, cancel);
    modal_menu_state(true);
}

void end_modal_dialog(DialogRef dialog) {
    modal_menu_state(false);
    DisposeDialog(dialog);
}
