/*
 * Runs the modal dialog that sets the paint bucket's lock-out colour, its on/off check box and the
 * mask threshold. The dialog works on copies: the slider is given a local value, the colour sits
 * in local_lockout_pix and the check box holds its own state. Only OK writes them back, so Cancel
 * just leaves the loop. The slider and colour are file-wide because the item drawing procedure
 * needs them too.
 */
#include "app/shell/BucketOptionsDialog.h"

#include <cstdio>
#include <cstring>

#include "app/shell/DialogPlacement.h"
#include "app/shell/IndexStrings.h"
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

// The threshold as a percentage with two decimals.
void report_threshold(long value, unsigned char* text, bool) {
    char digits[32];
    const int n = std::snprintf(digits, sizeof digits, "%.2f", double(value) * 100.0 / 65536.0);
    text[0] = static_cast<unsigned char>(n < 31 ? n : 31);
    std::memcpy(text + 1, digits, text[0]);
}

Rect item_box(DialogRef d, short item) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    return box;
}

// Called by the Dialog Manager for both user items, and directly after a new colour is taken. The
// swatch branch restores the caller's port when done.
void lock_out_color_proc(DialogRef d, DialogItemIndex item) {
    if (item == kSlider) {
        draw_slider(sl_lockout_threshold);
        return;
    }
    if (item != kSwatch) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    const Rect box = item_box(d, kSwatch);
    // Multiplying by 257 spreads 8 bits over 16, so 0xFF becomes 0xFFFF and 0x80 becomes 0x8080.
    RGBColor c{UInt16(((local_lockout_pix >> 16) & 0xFF) * 257),
               UInt16(((local_lockout_pix >> 8) & 0xFF) * 257), UInt16((local_lockout_pix & 0xFF) * 257)};
    RGBForeColor(&c);
    PaintRect(&box);
    ForeColor(blackColor);
    FrameRect(&box);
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
    // Both items become user items that keep their boxes, with the drawing procedure in place
    // before the window is shown.
    for (short item : {kSlider, kSwatch}) {
        const Rect box = item_box(d, item);
        SetDialogItem(d, item, userItem, reinterpret_cast<Handle>(&lock_out_color_proc), &box);
    }
    unsigned char label[256] = {0};
    GetIndexString(label, kLabelList, kThresholdLabel);
    char name[32] = {0};
    // At most 31 bytes are copied into the zeroed buffer, so the C string always keeps its
    // terminator.
    std::memcpy(name, label + 1, label[0] < 31 ? label[0] : 31);
    // The slider leaves room for its title on the left and the widest readout on the right
    // (font 3 at 9 points is the slider font).
    Rect track = item_box(d, kSlider);
    // The literal is split after the length byte because a hex escape would otherwise take the
    // following digits 99 as part of itself.
    apply_slider_space(&track, GetDialogWindow(d), short(slider_space_string(label, 3, 9) + 4),
                       slider_space_string(reinterpret_cast<const unsigned char*>("\x05" "99.00"), 3, 9));
    // The slider is given this variable's address, so it must stay alive until dispose_slider
    // below.
    SInt32 value = mask_threshold;
    sl_lockout_threshold = make_slider(&track, 0, 0x10000, &value, GetDialogWindow(d), nullptr,
                                       name, report_threshold, 0x10000 / 100, true);
    set_check(d, do_lockout);
    local_lockout_pix = lockout_pix;
    InitCursor();
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kOK);
    SetDialogCancelItem(d, kCancel);
    // Paired with the call at the end; both ways out of the loop pass through it.
    modal_menu_state(true);
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kOK) {
            do_lockout = checked(d);
            lockout_pix = local_lockout_pix;
            set_mask_threshold(value);
            rec_long_parameter_change(Vexlo::Lumivar::Tools::kThresholdParameter, value);
            break;
        }
        if (hit == kCancel) break;
        switch (hit) {
            case kSlider: {
                // GetMouse answers in the current port's coordinates, so the dialog's port has to
                // be set before the hit test.
                SetPortDialogPort(d);
                Point p{0, 0};
                GetMouse(&p);
                if (sl_lockout_threshold && pt_in_slider(p, sl_lockout_threshold))
                    track_slider(sl_lockout_threshold, &p);
                break;
            }
            case kTakeColour:
                // Taking a colour also turns the lock-out on. If no colour function is installed,
                // the swatch keeps its old colour.
                set_check(d, true);
                if (Vexlo::Lumivar::Tools::bucket_current_colour)
                    local_lockout_pix = Vexlo::Lumivar::Tools::bucket_current_colour() & 0xFFFFFF;
                // Drawn at once, since changing the variable does not by itself cause an update.
                lock_out_color_proc(d, kSwatch);
                break;
            // ModalDialog only reports the click; the check box has to be flipped here.
            case kLockOut: set_check(d, !checked(d)); break;
            default: break;
        }
    }
    dispose_slider(sl_lockout_threshold);
    sl_lockout_threshold = nullptr;
    DisposeDialog(d);
    modal_menu_state(false);
}
