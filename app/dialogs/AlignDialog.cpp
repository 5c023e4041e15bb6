/*
 * Runs the modal dialog with two groups of four radio buttons and gives the caller the choice only
 * on OK. The current_ pair holds the choice while the dialog is up and is what the buttons and the
 * preview are drawn from; the last_ pair keeps the confirmed choice for the next opening. A click
 * on a radio button changes the current_ pair, sets all the buttons again and invalidates the
 * preview.
 */
#include "app/dialogs/AlignDialog.h"

#include "app/dialogs/DialogPlacement.h"
#include "commands/menus/MenuUpdate.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"

namespace {

constexpr short kDialog = 308, kFirstPicture = 133;
// The numbers must stay contiguous: 3 to 6 are the horizontal choices, 7 to 10 the vertical ones,
// and 11 ends the range tests in get_align.
enum : short { kOK = 1, kCancel = 2, kFirstHorizontal = 3, kFirstVertical = 7, kPreview = 11 };

short last_hjust = 0, last_vjust = 3;
short current_hjust = 0, current_vjust = 3;

void set_radio(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

void show_choice(DialogRef d) {
    for (short i = 0; i < 4; ++i) {
        set_radio(d, short(kFirstHorizontal + i), i == current_hjust);
        set_radio(d, short(kFirstVertical + i), i == current_vjust);
    }
}

// Draws only the preview: the picture of the current choice.
void align_draw_item_proc(DialogRef d, DialogItemIndex item) {
    if (item != kPreview) return;
    // Pictures run in rows of four, one row for each horizontal choice: 2 across and 1 down gives
    // 133 + 8 + 1 = 142, and the last is 148.
    pic_handle pic = get_pic_resource(short(kFirstPicture + 4 * current_hjust + current_vjust));
    if (!pic) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    const Rect box = dialog_item_box(d, kPreview);
    draw_pic(pic, &box);
    SetPort(saved);
}

}  // namespace

bool get_align(short* h, short* v) {
    if (!h || !v) return false;
    DialogRef d = GetNewDialog(kDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    CenterWindow(GetDialogWindow(d));
    const Rect box = dialog_item_box(d, kPreview);
    // For a user item the handle is its drawing procedure.
    SetDialogItem(d, kPreview, userItem, reinterpret_cast<Handle>(&align_draw_item_proc), &box);
    current_hjust = last_hjust;
    current_vjust = last_vjust;
    show_choice(d);
    begin_modal_dialog(d, kOK, kCancel);
    bool confirmed = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kOK) {
            last_hjust = current_hjust;
            last_vjust = current_vjust;
            *h = current_hjust;
            *v = current_vjust;
            confirmed = true;
            break;
        }
        if (hit == kCancel) break;
        // An item number becomes a choice from 0 to 3 by subtracting the first of its group, so
        // item 9 is vertical choice 2.
        if (hit >= kFirstHorizontal && hit < kFirstVertical)
            current_hjust = short(hit - kFirstHorizontal);
        else if (hit >= kFirstVertical && hit < kPreview)
            current_vjust = short(hit - kFirstVertical);
        else
            continue;
        show_choice(d);
        InvalWindowRect(GetDialogWindow(d), &box);
    }
    DisposeDialog(d);
    modal_menu_state(false);
    return confirmed;
}
