#include "app/dialogs/ResizeDialog.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/FieldDialog.h"
#include "app/dialogs/NumericFields.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/text/TextSettings.h"
#include "editing/transform/ResizeImage.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr short kDialog = 62;
enum : short { kWidth = 3, kHeight = 5, kResolution = 7, kConstrain = 9 };
constexpr double kLowest = 0.2, kHighest = 10000.0;
constexpr short kTooLargeAlert = 20, kTooCloseAlert = 349;
constexpr short kUndoResolution = 23;

// Held for the process: on, the pixels stay and only the resolution changes.
bool constrain = true;

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
}

bool check_box(DialogRef d, short item) {
    ControlRef c = nullptr;
    return GetDialogItemAsControl(d, item, &c) == 0 && c && GetControlValue(c) != 0;
}
void set_check_box(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == 0 && c) SetControlValue(c, on ? 1 : 0);
}

}  // namespace

void do_resize() {
    canvas* doc = canvas::main_buffer;
    if (!doc || doc->width < 1 || doc->height < 1) return;
    const double old_w = doc->width, old_h = doc->height, old_res = doc->resolution;
    char res_text[32];
    std::snprintf(res_text, sizeof res_text, "%.1f", old_res);
    DialogRef d = open_field_dialog(kDialog, nullptr, kWidth, number(old_w));
    if (!d) return;
    SetDialogItemString(d, kHeight, number(old_h));
    SetDialogItemString(d, kResolution, res_text);
    set_check_box(d, kConstrain, constrain);
    double scale = 1.0, resolution = old_res;
    bool accepted = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == 2) break;
        if (hit == kConstrain) {
            constrain = !check_box(d, kConstrain);
            set_check_box(d, kConstrain, constrain);
            if (constrain) {
                SetDialogItemString(d, kWidth, number(old_w));
                SetDialogItemString(d, kHeight, number(old_h));
            }
            continue;
        }
        if (hit != 1) continue;
        double w = 0, h = 0, r = 0;
        if (!GetDoubleIText(d, kWidth, &w, kLowest, kHighest, true) ||
            !GetDoubleIText(d, kHeight, &h, kLowest, kHighest, true) ||
            !GetDoubleIText(d, kResolution, &r, kLowest, kHighest, true))
            continue;
        resolution = r;
        if (constrain) {
            scale = 1.0;
        } else {
            // The proportions are kept: a changed width gives the factor, else the height.
            const double factor = std::fabs(w - old_w) >= 0.5 ? w / old_w : h / old_h;
            const double nw = std::trunc(old_w * factor + 0.5), nh = std::trunc(old_h * factor + 0.5);
            if (nw > kLargestSide || nh > kLargestSide || !resize_fits(doc, factor)) {
                stop_alrt(kTooLargeAlert);
                SetPortDialogPort(d);
                continue;
            }
            scale = std::sqrt(nw * nh / (old_w * old_h));
        }
        accepted = true;
        break;
    }
    end_modal_dialog(d);
    if (!accepted) return;
    if (resolution != old_res) {
        doc->resolution = float(resolution);
        doc->changed = true;
    }
    if (scale <= 0.999 || scale >= 1.001) {
        // The old resolution comes back with the resize's undo.
        const float kept = doc->resolution;
        doc->resolution = float(old_res);
        const bool done = resize_the_image(scale);
        doc->resolution = kept;
        if (done) rec_resize_image(scale);
    } else if (scale != 1.0) {
        stop_alrt(kTooCloseAlert);
    } else if (resolution != old_res && init_other_undo(doc, kUndoResolution, kResizeImageToken, false)) {
        if (undo_stack_entry* e = newest_entry(&doc->undo_queue)) e->saved_resolution = old_res;
        done_with_undo();
    }
    // Text keeps its point size, so its size in pixels follows the resolution, as it would
    // when the document is read again.
    if (doc->resolution != float(old_res)) text_res_update(doc);
}
