/*
 * Shows a 16.16 radius as a two-decimal text in the shared one-field dialog and converts the typed
 * number back when OK accepts it. The accept function refuses an entry by answering false, which
 * keeps the dialog open and the caller's radius unchanged.
 */
#include "app/dialogs/FeatherDialog.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/FieldDialog.h"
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
constexpr short kRadius = 3;

}  // namespace

bool feather_dialog(Fixed* radius, bool selection) {
    if (!radius) return false;
    unsigned char title[256] = {0};
    GetIndexString(title, kTitles, selection ? kSelectionTitle : kMaskTitle);
    char text[32];
    // Two decimals are what OK reads back: 21845 is shown as 0.33 and returns as 21627.
    std::snprintf(text, sizeof text, "%.2f", double(*radius) / 65536.0);
    DialogRef d = open_field_dialog(kDialog, title, kRadius, text);
    if (!d) return false;
    return run_field_dialog(d, [&] {
        double value = 0;
        // The wider script limit is checked first, by the field reader; the dialog's own limit
        // then has its separate alert.
        if (!GetDoubleIText(d, kRadius, &value, 0, kLargestScriptFeather, true)) return false;
        if (value > kLargestDialogFeather) {
            stop_alrt(kFeatherTooLargeAlert);
            SetPortDialogPort(d);
            return false;
        }
        *radius = Fixed(value * 65536.0 + 0.5);
        return true;
    });
}
