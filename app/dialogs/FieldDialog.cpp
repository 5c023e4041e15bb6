#include "app/dialogs/FieldDialog.h"

#include "app/dialogs/DialogPlacement.h"
#include "commands/menus/MenuUpdate.h"
#include "platform/qd/Cursors.h"
#include "platform/ui/MacWindows.h"

DialogRef open_field_dialog(short id, const unsigned char* title, short field, const std::string& text) {
    DialogRef d = GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return nullptr;
    CenterWindow(GetDialogWindow(d));
    if (title) SetWTitle(GetDialogWindow(d), title);
    SetDialogItemString(d, field, text);
    SelectDialogItemText(d, field, 0, 32767);
    InitCursor();
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    modal_menu_state(true);
    return d;
}

bool run_field_dialog(DialogRef d, const std::function<bool()>& accept,
                      const std::function<void(short)>& other) {
    bool accepted = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == 2) break;
        if (hit == 1 && accept()) {
            accepted = true;
            break;
        }
        if (hit > 2 && other) other(hit);
    }
    modal_menu_state(false);
    DisposeDialog(d);
    return accepted;
}
