#include "app/hosts/ElementEffectsHost.h"

#include <cmath>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/NumericFields.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "effects/elements/DropShadow.h"
#include "effects/elements/ElementStrings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"

namespace {

constexpr double kPi = 3.141592653589793;

bool checked(DialogRef d, short item) {
    ControlRef c = nullptr;
    return GetDialogItemAsControl(d, item, &c) == noErr && c && GetControlValue(c) != 0;
}
void set_checked(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

// Items: 3 and 4 the offsets, 5 the opacity in percent, 6 the radius, 7 the angle in degrees, 8
// the thinness in percent, 9 Collapse; the labels pass the typing on to their fields.
enum : short { kShadowDialog = 161, kDx = 3, kDy, kOpacity, kRadius, kAngle, kThinness, kCollapse };

// Each value is kept as soon as it is read; the first refused one keeps the dialog open.
bool read_shadow_fields(DialogRef d, DropShadowSettings* s) {
    short v = 0;
    if (!GetShortIText(d, kDx, &v, 1, 0)) return false;
    s->dx = v;
    if (!GetShortIText(d, kDy, &v, 1, 0)) return false;
    s->dy = v;
    long percent = 0;
    if (!GetLongIText(d, kOpacity, &percent, 1, 0)) return false;
    if (percent < 0 || percent > 100) return stop_alert(kElementStrings, kShadowOpacityAlert, nullptr), false;
    s->opacity = UInt16((percent * 65535 + 50) / 100);
    double r = 0;
    if (!GetDoubleIText(d, kRadius, &r, 1, 0, true)) return false;
    s->radius = float(r);
    if (r < 0 || r > kMostShadowRadius) return stop_alert(kElementStrings, kShadowRadiusAlert, nullptr), false;
    double degrees = 0;
    if (!GetDoubleIText(d, kAngle, &degrees, 1, 0, true)) return false;
    s->angle = float(degrees * kPi / 180);
    if (!GetLongIText(d, kThinness, &percent, 1, 0)) return false;
    if (percent < 1 || percent > 100) return stop_alert(kElementStrings, kShadowThinnessAlert, nullptr), false;
    s->thinness = float(percent) / 100.0f;
    s->collapse = checked(d, kCollapse);
    return true;
}

bool drop_shadow_dialog(DropShadowSettings* s) {
    DialogRef d = GetNewDialog(kShadowDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) {
        stop_alert(1, 217, nullptr);
        return false;
    }
    CenterWindow(GetDialogWindow(d));
    PutShortIText(d, kDx, s->dx);
    PutShortIText(d, kDy, s->dy);
    PutLongIText(d, kOpacity, (long(s->opacity) * 100 + 32767) / 65535);
    PutDoubleIText(d, kRadius, s->radius);
    PutDoubleIText(d, kAngle, double(s->angle) * 180 / kPi);
    PutLongIText(d, kThinness, long(std::floor(double(s->thinness) * 100 + 0.5)));
    set_checked(d, kCollapse, s->collapse);
    SelectDialogItemText(d, kDx, 0, 32767);
    begin_modal_dialog(d, 1, 2);
    // A label's click puts the typing in its field.
    static const short kLabelField[] = {kDx, kDy, kDx, kDy, kRadius, kRadius, kAngle, kThinness, kOpacity,
                                        kAngle, kThinness, kOpacity};
    bool ok = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == 2) break;
        if (hit == 1 && read_shadow_fields(d, s)) {
            ok = true;
            break;
        }
        if (hit == kCollapse) set_checked(d, kCollapse, !checked(d, kCollapse));
        if (hit >= 10 && hit < 10 + short(sizeof kLabelField / sizeof kLabelField[0]))
            SelectDialogItemText(d, kLabelField[hit - 10], 0, 32767);
    }
    end_modal_dialog(d);
    return ok;
}

}  // namespace

void install_element_effects_host() {
    static const DropShadowServices shadow{drop_shadow_dialog};
    install_drop_shadow_services(&shadow);
    install_drop_shadow();
    install_operation("do_create_drop_shadow", do_create_drop_shadow);
}
