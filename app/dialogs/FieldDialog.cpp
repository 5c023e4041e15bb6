/*
 * Holds the modal loops of the small entry dialogs. open_field_dialog and run_field_dialog work as
 * a pair, the first putting the menus in their modal state and the second ending it, so a dialog
 * opened by one has to be run by the other. run_name_dialog is complete in itself and returns a
 * Pascal string.
 */
#include "app/dialogs/FieldDialog.h"

#include <cstring>

#include "app/dialogs/Alerts.h"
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
    begin_modal_dialog(d, 1, 2);
    return d;
}

bool run_field_dialog(DialogRef d, const std::function<bool()>& accept,
                      const std::function<void(short)>& other) {
    bool accepted = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == 2) break;
        // Accept runs while the dialog is still open, so it can read the fields; after the loop
        // the dialog is gone.
        if (hit == 1 && accept()) {
            accepted = true;
            break;
        }
        // Items 1 and 2 never reach the callback, even when accept refuses.
        if (hit > 2 && other) other(hit);
    }
    end_modal_dialog(d);
    return accepted;
}

int run_name_dialog(short id, short field, const unsigned char* initial, unsigned most, short too_long_alert,
                    unsigned char* name, short prompt_item, const unsigned char* prompt) {
    constexpr short kOK = 1, kCancel = 2;
    DialogRef d = GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return -1;
    CenterWindow(GetDialogWindow(d));
    Str255 text;
    text[0] = 0;
    // The length byte is copied along with the text, hence the extra one.
    if (initial) std::memcpy(text, initial, size_t(initial[0]) + 1);
    DialogItemType type;
    Handle item;
    Rect box;
    GetDialogItem(d, field, &type, &item, &box);
    SetDialogItemText(item, text);
    if (prompt_item && prompt) {
        Handle prompt_handle = nullptr;
        GetDialogItem(d, prompt_item, &type, &prompt_handle, &box);
        if (prompt_handle) SetDialogItemText(prompt_handle, prompt);
    }
    SelectDialogItemText(d, field, 0, 32767);
    SetDialogDefaultItem(d, kOK);
    ShowWindow(GetDialogWindow(d));
    InitCursor();
    int named = 0;
    for (;;) {
        // Runs before each wait, so the OK button follows the text after every hit; 255 is the
        // inactive highlight.
        GetDialogItemText(item, text);
        ControlRef ok = nullptr;
        if (GetDialogItemAsControl(d, kOK, &ok) == noErr && ok) HiliteControl(ok, text[0] ? 0 : 255);
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kCancel) break;
        if (hit != kOK) continue;
        // Read again because the text may have changed during the wait; an empty name is ignored.
        GetDialogItemText(item, text);
        if (!text[0]) continue;
        // Compares the length byte, so the limit counts bytes. The caller's buffer needs room for
        // most + 1.
        if (text[0] > most) {
            stop_alrt(too_long_alert);
            SetPortDialogPort(d);
            continue;
        }
        std::memcpy(name, text, size_t(text[0]) + 1);
        named = 1;
        break;
    }
    DisposeDialog(d);
    return named;
}
