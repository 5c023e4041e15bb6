/*
 * Edits the paint bucket's threshold and lock-out colour on working copies and writes them to the
 * shared settings only on OK. The colour's copy and the slider are file-level because the drawing
 * procedure receives nothing but the dialog and the item number. The threshold's copy is a local
 * that the slider is tied to, and the on or off state lives in the check box itself until OK reads
 * it.
 */
#include "app/dialogs/BucketOptionsDialog.h"

#include "app/dialogs/DialogPlacement.h"
#include "app/resources/IndexStrings.h"
#include "commands/menus/MenuUpdate.h"
#include "editing/fill/BucketSettings.h"
#include "editing/fill/PaintBucket.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tools/fill/BucketScripts.h"
#include "tools/fill/FillTool.h"

namespace {

constexpr short kDialog = 121, kLabelList = 2, kThresholdLabel = 75;
enum : short { kOK = 1, kCancel = 2, kSlider = 3, kSwatch = 4, kTakeColour = 5, kLockOut = 6 };

slider* sl_lockout_threshold = nullptr;
UInt32 local_lockout_pix = 0;

void lock_out_color_proc(DialogRef d, DialogItemIndex item) {
    if (item == kSlider) {
        draw_slider(sl_lockout_threshold);
        return;
    }
    if (item != kSwatch) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    draw_colour_swatch(dialog_item_box(d, kSwatch), local_lockout_pix);
    SetPort(saved);
}

void set_check(DialogRef d, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, kLockOut, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}
bool checked(DialogRef d) {
    ControlRef c = nullptr;
    return GetDialogItemAsControl(d, kLockOut, &c) == noErr && c && GetControlValue(c) != 0;
}

}  // namespace

void paint_bucket_options() {
    DialogRef d = GetNewDialog(kDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return;
    CenterWindow(GetDialogWindow(d));
    // Both items share one drawing procedure, which tells them apart by number.
    for (short item : {kSlider, kSwatch}) {
        const Rect box = dialog_item_box(d, item);
        SetDialogItem(d, item, userItem, reinterpret_cast<Handle>(&lock_out_color_proc), &box);
    }
    unsigned char label[256] = {0};
    GetIndexString(label, kLabelList, kThresholdLabel);
    // The slider is handed the address of this local, so it must be disposed of before the
    // function returns.
    SInt32 value = mask_threshold;
    sl_lockout_threshold = make_dialog_percent_slider(d, kSlider, label, &value);
    set_check(d, do_lockout);
    local_lockout_pix = lockout_pix;
    begin_modal_dialog(d, kOK, kCancel);
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kOK) {
            // The threshold is also recorded as a script parameter, after it has been set.
            do_lockout = checked(d);
            lockout_pix = local_lockout_pix;
            set_mask_threshold(value);
            rec_long_parameter_change(Vexlo::Lumivar::Tools::kThresholdParameter, value);
            break;
        }
        if (hit == kCancel) break;
        switch (hit) {
            case kSlider: {
                // GetMouse answers in the coordinates of the current port, so the dialog's port
                // must be set before the point is tested against the slider.
                SetPortDialogPort(d);
                Point p{0, 0};
                GetMouse(&p);
                if (sl_lockout_threshold && pt_in_slider(p, sl_lockout_threshold))
                    track_slider(sl_lockout_threshold, &p);
                break;
            }
            case kTakeColour:
                // Taking a colour also switches the lock-out on. The hook that supplies the colour
                // may be null, and then the old one stays; otherwise its low 24 bits are kept. The
                // swatch is redrawn directly, without waiting for an update.
                set_check(d, true);
                if (Vexlo::Lumivar::Tools::bucket_current_colour)
                    local_lockout_pix = Vexlo::Lumivar::Tools::bucket_current_colour() & 0xFFFFFF;
                lock_out_color_proc(d, kSwatch);
                break;
            // ModalDialog reports the click but does not flip a check box, so it is done here.
            case kLockOut: set_check(d, !checked(d)); break;
            default: break;
        }
    }
    dispose_slider(sl_lockout_threshold);
    sl_lockout_threshold = nullptr;
    DisposeDialog(d);
    modal_menu_state(false);
}
