#include "app/dialogs/FeatherDialog.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/resources/IndexStrings.h"
#include "app/dialogs/NumericFields.h"
#include "commands/menus/MenuUpdate.h"
#include "core/KVStringUTF8.h"
#include "editing/fill/FeatherMask.h"
#include "platform/qd/Cursors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"

namespace {

constexpr short kDialog = 191, kTitles = 400, kSelectionTitle = 67, kMaskTitle = 66;
enum : short { kOK = 1, kCancel = 2, kRadius = 3 };

}  // namespace

bool feather_dialog(Fixed* radius, bool selection) {
    if (!radius) return false;
    DialogRef d = GetNewDialog(kDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    CenterWindow(GetDialogWindow(d));
    unsigned char title[256] = {0};
    GetIndexString(title, kTitles, selection ? kSelectionTitle : kMaskTitle);
    SetWTitle(GetDialogWindow(d), title);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(*radius) / 65536.0);
    SetDialogItemString(d, kRadius, text);
    SelectDialogItemText(d, kRadius, 0, 32767);
    InitCursor();
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kOK);
    SetDialogCancelItem(d, kCancel);
    modal_menu_state(true);
    bool confirmed = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kCancel) break;
        if (hit != kOK) continue;
        double value = 0;
        if (!GetDoubleIText(d, kRadius, &value, 0, kLargestScriptFeather, true)) continue;
        if (value > kLargestDialogFeather) {
            stop_alrt(kFeatherTooLargeAlert);
            SetPortDialogPort(d);
            continue;
        }
        *radius = Fixed(value * 65536.0 + 0.5);
        confirmed = true;
        break;
    }
    modal_menu_state(false);
    DisposeDialog(d);
    return confirmed;
}
