/*
 * Asks for the numbers of a layer scaling, rotation or distortion and hands them back through the
 * caller's own variables, which also supply the starting values. Each function rejects a null
 * pointer, opens a field dialog, fills its items and passes run_field_dialog a function that
 * checks the fields. Results are written only after every field has passed, so a rejected entry
 * leaves the caller's values alone.
 */
#include "app/dialogs/LayerTransformDialogs.h"

#include <cstdio>
#include <string>

#include "app/dialogs/FieldDialog.h"
#include "app/dialogs/NumericFields.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr short kScaleDialog = 96, kRotateDialog = 42, kDistortDialog = 17100;
// Item numbers of three separate dialogs, which is why several share the value 3.
enum : short {
    kAcross = 3,
    kDown = 4,
    kConstrain = 5,
    kScaleNote = 6,
    kAngle = 3,
    kFirstCorner = 3
};
constexpr double kLeastPercent = 0.1, kMostPercent = 1000, kMostCorner = 32767;

std::string number_text(double v) {
    char text[32];
    // %g keeps six significant digits, so 33.333333 is shown as 33.3333, and that shorter number
    // is what gets read back.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

void set_check(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

// The field's number within [low, high]; false (its text selected, the alert shown) otherwise.
bool field(DialogRef d, short item, double* v, double low, double high) {
    if (GetDoubleIText(d, item, v, low, high, true)) return true;
    SelectDialogItemText(d, item, 0, 32767);
    return false;
}

}  // namespace

bool scale_layers_dialog(float* x_percent, float* y_percent) {
    if (!x_percent || !y_percent) return false;
    DialogRef d = open_field_dialog(kScaleDialog, nullptr, kAcross, number_text(*x_percent));
    if (!d) return false;
    SetDialogItemString(d, kDown, number_text(*y_percent));
    HideDialogItem(d, kScaleNote);
    // Starts on at each opening. Unequal starting values stay as they are until one of the fields
    // is typed in, which copies its text to the other.
    bool constrain = true;
    set_check(d, kConstrain, constrain);
    return run_field_dialog(
        d,
        [&] {
            double x = 0, y = 0;
            if (!field(d, kAcross, &x, kLeastPercent, kMostPercent) ||
                !field(d, kDown, &y, kLeastPercent, kMostPercent))
                return false;
            *x_percent = float(x);
            *y_percent = float(y);
            return true;
        },
        [&](short hit) {
            if (hit == kConstrain) {
                constrain = !constrain;
                set_check(d, kConstrain, constrain);
            } else if (constrain && (hit == kAcross || hit == kDown)) {
                // In proportion: the other field follows the one typed in.
                SetDialogItemString(d, hit == kAcross ? kDown : kAcross,
                                    GetDialogItemString(d, hit));
            }
        });
}

bool rotate_layers_dialog(double* degrees) {
    if (!degrees) return false;
    DialogRef d = open_field_dialog(kRotateDialog, nullptr, kAngle, number_text(*degrees));
    if (!d) return false;
    return run_field_dialog(d, [&] {
        double v = 0;
        if (!field(d, kAngle, &v, -360, 360)) return false;
        // Brings the angle into -180 to 180: 270 becomes -90, -270 becomes 90 and 360 becomes 0.
        // Both 180 and -180 stay as typed.
        if (v > 180) v -= 360;
        if (v < -180) v += 360;
        *degrees = v;
        return true;
    });
}

bool distort_layer_dialog(double corners[4][2]) {
    if (!corners) return false;
    DialogRef d =
        open_field_dialog(kDistortDialog, nullptr, kFirstCorner, number_text(corners[0][0]));
    if (!d) return false;
    // Eight consecutive items hold the four pairs: i / 2 picks the corner and i % 2 the
    // coordinate, so i = 5 is item 8 and corners[2][1].
    for (short i = 1; i < 8; ++i)
        SetDialogItemString(d, short(kFirstCorner + i), number_text(corners[i / 2][i % 2]));
    SelectDialogItemText(d, kFirstCorner, 0, 32767);
    return run_field_dialog(d, [&] {
        // Collected here first, so that a bad eighth field cannot leave the corners half changed.
        double v[8];
        for (short i = 0; i < 8; ++i)
            if (!field(d, short(kFirstCorner + i), &v[i], -kMostCorner, kMostCorner)) return false;
        for (short i = 0; i < 8; ++i) corners[i / 2][i % 2] = v[i];
        return true;
    });
}
