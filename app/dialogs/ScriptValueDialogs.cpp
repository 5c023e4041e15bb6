/*
 * Runs small modal dialogs that edit a script's values as text and ask for a look's name.
 * script_value_dialog copies the caller's fields into dialog items or a check box, copies them
 * back on OK, and lets the caller's accept function decide whether the dialog may close.
 * look_name_dialog prepares a starting name, leaves the dialog itself to run_name_dialog, and
 * turns its result into an answer code. Dialog items use Pascal strings while the fields are C
 * strings of 256 bytes, so text is converted both ways.
 */
#include "app/dialogs/ScriptValueDialogs.h"

#include <cstdio>
#include <cstring>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/FieldDialog.h"
#include "app/resources/IndexStrings.h"
#include "commands/menus/MenuUpdate.h"
#include "platform/qd/Cursors.h"
#include "platform/system/Sound.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"

namespace {

constexpr short kOK = 1, kCancel = 2, kFirstField = 3;
constexpr short kCheckBoxDialog = 310, kColourDialog = 313;
constexpr short kNameTooLongAlert = 335, kUntitledItem = 6;
constexpr UInt8 kLookNameMax = 31;

// Reads at most 255 characters, which is all a length byte can count, so out is never overrun.
void pascal(const char* text, Str255 out) {
    const size_t n = strnlen(text, 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, text, n);
}

// Returns the item's handle for the text calls; h starts as null in case the dialog doesn't set
// it.
Handle item(DialogRef d, short n) {
    DialogItemType type;
    Handle h = nullptr;
    Rect box;
    GetDialogItem(d, n, &type, &h, &box);
    return h;
}

// The label's item: the check box's title, the colour dialog's item 6, otherwise item 4.
short label_item(short dialog) {
    return dialog == kCheckBoxDialog ? kFirstField : dialog == kColourDialog ? 6 : 4;
}

}  // namespace

// Returns true only after accept has agreed. Each OK overwrites fields before accept sees them, so
// a refusal followed by Cancel leaves the refused text there, and a caller that needs the old
// values must keep a copy.
bool script_value_dialog(short dialog, const unsigned char* label, char (*fields)[256], short count,
                         const char* low, const char* high,
                         bool (*accept)(char (*fields)[256], void* context), void* context) {
    if (!fields || !accept || count < 1) return false;
    // The limits replace ^0 and ^1 in the dialog's static text, so they are set before the dialog
    // is created, and only when both are given.
    if (low && high) {
        Str255 a, b;
        pascal(low, a);
        pascal(high, b);
        ParamText(a, b, nullptr, nullptr);
    }
    DialogRef d = GetNewDialog(dialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    CenterWindow(GetDialogWindow(d));
    ControlRef box = nullptr;
    const bool check_box = dialog == kCheckBoxDialog;
    if (check_box) {
        GetDialogItemAsControl(d, kFirstField, &box);
        if (box) {
            if (label) SetControlTitle(box, label);
            // Any text other than exactly "0" ticks the box.
            SetControl32BitValue(box, std::strcmp(fields[0], "0") != 0 ? 1 : 0);
        }
    } else {
        if (label) SetDialogItemText(item(d, label_item(dialog)), label);
        // Fields occupy consecutive items from 3, so a count of 3 uses items 3, 4 and 5, and a
        // label at item 6 stays clear of them.
        for (short i = 0; i < count; ++i) {
            Str255 text;
            pascal(fields[i], text);
            SetDialogItemText(item(d, short(kFirstField + i)), text);
        }
        SelectDialogItemText(d, kFirstField, 0, 32767);
    }
    SetDialogDefaultItem(d, kOK);
    SetDialogCancelItem(d, kCancel);
    ShowWindow(GetDialogWindow(d));
    InitCursor();
    modal_menu_state(true);
    bool confirmed = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kCancel) break;
        if (check_box && hit == kFirstField && box) {
            SetControl32BitValue(box, GetControl32BitValue(box) ? 0 : 1);
            continue;
        }
        if (hit != kOK) continue;
        if (check_box) {
            // The check box comes back as the text "1" or "0", so accept handles it like any typed
            // field.
            std::snprintf(fields[0], 256, "%d", box && GetControl32BitValue(box) ? 1 : 0);
        } else {
            for (short i = 0; i < count; ++i) {
                Str255 text;
                GetDialogItemText(item(d, short(kFirstField + i)), text);
                // Pascal text has no terminating zero, so its length byte limits the copy. The
                // longest, 255 characters, fills the 256-byte field exactly with its zero.
                std::snprintf(fields[i], 256, "%.*s", text[0], reinterpret_cast<const char*>(text + 1));
            }
        }
        if (accept(fields, context)) {
            confirmed = true;
            break;
        }
        // A refused value only beeps; the dialog stays open with the typed text to correct.
        SysBeep(1);
    }
    end_modal_dialog(d);
    return confirmed;
}

// Returns false only when run_name_dialog gives a negative result. A cancel returns true with
// answer 2 and name untouched, and a confirmed name returns true with answer 1, so callers must
// look at answer too.
bool look_name_dialog(StringPtr name, short* answer) {
    if (answer) *answer = 2;
    Str255 text;
    // The starting text is the given name, or the untitled string when that is empty, or nothing
    // if the string can't be fetched.
    if (name && name[0])
        std::memcpy(text, name, size_t(name[0]) + 1);
    else if (!GetIndexString(text, 1, kUntitledItem))
        text[0] = 0;
    const int named = run_name_dialog(94, kFirstField, text, kLookNameMax, kNameTooLongAlert, text);
    if (named < 0) return false;
    if (named > 0) {
        if (name) std::memcpy(name, text, size_t(text[0]) + 1);
        if (answer) *answer = 1;
    }
    return true;
}
