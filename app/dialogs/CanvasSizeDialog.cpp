/*
 * Runs two field dialogs, one for the margins of a document or layer and one for a rotation angle.
 * Both open with the fields filled and pass run_field_dialog a function that reads the entries; it
 * returns false to keep the dialog up and true once the result has been written to the caller's
 * variable.
 */
#include "app/dialogs/CanvasSizeDialog.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/FieldDialog.h"
#include "app/dialogs/NumericFields.h"
#include "app/resources/IndexStrings.h"
#include "document/canvas/Canvas.h"
#include "editing/transform/CanvasSize.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr short kDialog = 163, kTitles = 1, kDocumentTitle = 370, kLayerTitle = 371;
constexpr short kNoWindowAlert = 217;
// The four margin fields are numbered in the order of the values in CanvasMargins, which the
// reading loop relies on.
enum : short { kWidth = 3, kHeight = 4, kTop = 5, kLeft = 6, kBottom = 7, kRight = 8 };
// Both limits fit a short, so the casts into CanvasMargins lose nothing.
constexpr long kLeast = -10000, kMost = 32767;
constexpr short kRotateDialog = 42, kRotateTitle = 372, kAngle = 3;

}  // namespace

bool canvas_size_dialog(cruiser* target, CanvasMargins* margins) {
    if (!target || !margins) return false;
    unsigned char title[256] = {0};
    GetIndexString(title, kTitles, target == canvas::main_buffer ? kDocumentTitle : kLayerTitle);
    DialogRef d = open_field_dialog(kDialog, title[0] ? title : nullptr, kTop, "0");
    if (!d) {
        stop_alrt(kNoWindowAlert);
        return false;
    }
    long width = 0, height = 0;
    canvas_size_target_extent(target, &width, &height);
    SetDialogItemString(d, kWidth, std::to_string(width) + " pixels");
    SetDialogItemString(d, kHeight, std::to_string(height) + " pixels");
    for (short item : {kLeft, kBottom, kRight}) SetDialogItemString(d, item, "0");
    return run_field_dialog(d, [&] {
        long v[4] = {0, 0, 0, 0};
        for (short i = 0; i < 4; ++i)
            if (!GetLongIText(d, short(kTop + i), &v[i], kLeast, kMost)) {
                // Selects the whole refused entry, so that typing replaces it.
                SelectDialogItemText(d, short(kTop + i), 0, 32767);
                return false;
            }
        *margins = CanvasMargins{short(v[0]), short(v[1]), short(v[2]), short(v[3])};
        // Adjusts the margins just written, so the caller may get other numbers than those typed.
        keep_one_row_and_column(target, margins);
        return true;
    });
}

bool rotate_canvas_dialog(double* degrees) {
    if (!degrees) return false;
    unsigned char title[256] = {0};
    GetIndexString(title, kTitles, kRotateTitle);
    const canvas* doc = canvas::main_buffer;
    // The view angle is in radians with 16 fraction bits: 102944 / 65536 is about 1.5708, shown as
    // 90.0.
    const double view = doc ? double(doc->view_angle) / 65536.0 * 180.0 / 3.14159265358979323846 : 0;
    char shown[32];
    // Angles that would round to zero are set to it, as a small negative one would show as "-0.0".
    std::snprintf(shown, sizeof shown, "%.1f", std::abs(view) < 0.05 ? 0.0 : view);
    DialogRef d = open_field_dialog(kRotateDialog, title[0] ? title : nullptr, kAngle, shown);
    if (!d) return false;
    return run_field_dialog(d, [&] {
        double v = 0;
        if (!GetDoubleIText(d, kAngle, &v, -360, 360, true)) {
            SelectDialogItemText(d, kAngle, 0, 32767);
            return false;
        }
        // One turn is enough, since the entry lies within -360 to 360: 350 becomes -10 and -270
        // becomes 90, while 180 and -180 stay as typed.
        if (v > 180) v -= 360;
        if (v < -180) v += 360;
        *degrees = v;
        return true;
    });
}
