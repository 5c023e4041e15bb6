/*
 * Lets the user type the selection rectangle as numbers and makes the result the document's
 * selection. edit_rectangular_selection checks that a plain rectangle is selected, passes a copy
 * of it to get_sel_rect and applies what comes back. get_sel_rect runs the modal loop over a
 * Values record in which follow keeps the corner and size notations in step, so show_mode can
 * switch between them without reading the fields. OK does not use that record: it reads the four
 * fields afresh and leaves the caller's rectangle alone until they pass the checks.
 */
#include "app/dialogs/SelectionRectDialog.h"

#include <string>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/resources/IndexStrings.h"
#include "app/dialogs/NumericFields.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "platform/qd/Cursors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"

namespace {

constexpr short kDialog = 150, kOutsideAlert = 140;
// The general messages list, which holds the labels of the two modes.
constexpr short kLabels = 1;
enum : short {
    kOK = 1,
    kCancel = 2,
    kTop = 3,
    kLeft = 4,
    kThird = 5,   // bottom or height
    kFourth = 6,  // right or width
    kSizeRadio = 7,
    kCornerRadio = 8,
    kThirdLabel = 9,
    kFourthLabel = 10,
    kTopLabel = 11,
    kLeftLabel = 12,
};
// Upper limit for a typed number. Two of them add up to 20000, so a typed top plus a typed height
// still fits a 16-bit short.
constexpr short kLargest = 10000;

// Holds both notations at once, with bottom = top + height and right = left + width. The order of
// the members counts, as get_sel_rect fills them by position.
struct Values {
    short top, left, bottom, right, height, width;
};

void set_number(DialogRef d, short item, short value) {
    SetDialogItemString(d, item, std::to_string(value));
}

void set_radio(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

// Radios, labels and the two mode fields of the mode.
void show_mode(DialogRef d, bool size_mode, const Values& v) {
    set_radio(d, kSizeRadio, size_mode);
    set_radio(d, kCornerRadio, !size_mode);
    TKVStringUTF8 label;
    GetIndexString(label, kLabels, size_mode ? 268 : 270);
    SetDialogItemString(d, kThirdLabel, std::string(label));
    GetIndexString(label, kLabels, size_mode ? 269 : 271);
    SetDialogItemString(d, kFourthLabel, std::string(label));
    set_number(d, kThird, size_mode ? v.height : v.bottom);
    set_number(d, kFourth, size_mode ? v.width : v.right);
}

bool read(DialogRef d, short item, short* value) {
    return GetShortIText(d, item, value, 0, kLargest);
}

// A changed field moves what depends on it, in the dialog's own copy.
void follow(DialogRef d, short item, bool size_mode, Values& v) {
    short n = 0;
    // Text that read refuses leaves v at its last good numbers; a change of mode then writes those
    // back into the two mode fields.
    if (!read(d, item, &n)) return;
    switch (item) {
        case kTop:
            v.top = n;
            // With top 10 and height 100, typing 30 as the top gives bottom 130 in size mode; in
            // corner mode bottom stays 110 and height becomes 80.
            if (size_mode) v.bottom = short(v.top + v.height);
            else v.height = short(v.bottom - v.top);
            break;
        case kLeft:
            v.left = n;
            if (size_mode) v.right = short(v.left + v.width);
            else v.width = short(v.right - v.left);
            break;
        case kThird:
            if (size_mode) {
                v.height = n;
                v.bottom = short(v.top + n);
            } else {
                v.bottom = n;
                v.height = short(n - v.top);
            }
            break;
        case kFourth:
            if (size_mode) {
                v.width = n;
                v.right = short(v.left + n);
            } else {
                v.right = n;
                v.width = short(n - v.left);
            }
            break;
    }
}

}  // namespace

bool get_sel_rect(Rect* rect, bool* size_mode) {
    canvas* doc = canvas::main_buffer;
    if (!rect || !size_mode || !doc || !doc->window) return false;
    InitCursor();
    DialogRef d = GetNewDialog(kDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    CenterWindow(GetDialogWindow(d));
    bool mode = *size_mode;
    Values v{rect->top, rect->left, rect->bottom, rect->right, short(rect->bottom - rect->top),
             short(rect->right - rect->left)};
    set_number(d, kTop, v.top);
    set_number(d, kLeft, v.left);
    show_mode(d, mode, v);
    SelectDialogItemText(d, kTop, 0, 32767);
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kOK);
    // How many picture pixels one screen pixel covers at the window's zoom (none when zoomed in).
    const Fixed scale = doc->view_scale > 0 ? doc->view_scale : 0x10000;
    // At full size (0x10000) this is 1, at half size (0x8000) 2, and above full size 0. OK takes
    // it off the picture's height and width, so at half size a picture 600 pixels high accepts a
    // bottom of at most 598.
    const short covered = short(scale <= 0x10000 ? 0x10000 / scale : 0);
    bool confirmed = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kCancel) break;
        switch (hit) {
            case kOK: {
                Values r{};
                // The break leaves the switch, not the loop: confirmed is still false, so the
                // dialog stays open with the text as typed.
                if (!read(d, kTop, &r.top) || !read(d, kLeft, &r.left)) break;
                if (!read(d, kThird, mode ? &r.height : &r.bottom) ||
                    !read(d, kFourth, mode ? &r.width : &r.right))
                    break;
                if (mode) {
                    r.bottom = short(r.top + r.height);
                    r.right = short(r.left + r.width);
                } else {
                    r.height = short(r.bottom - r.top);
                    r.width = short(r.right - r.left);
                }
                // An empty or inverted rectangle, say top 50 and bottom 50, keeps the dialog open
                // without an alert.
                if (r.height < 1 || r.width < 1) break;
                if (r.bottom < 0 || r.right < 0 || r.bottom > doc->height - covered ||
                    r.right > doc->width - covered) {
                    stop_alrt(kOutsideAlert);
                    // The alert may have left another port current, so the dialog's is set again.
                    SetPortDialogPort(d);
                    break;
                }
                *rect = Rect{r.top, r.left, r.bottom, r.right};
                *size_mode = mode;
                confirmed = true;
                break;
            }
            case kTop:
            case kLeft:
            case kThird:
            case kFourth:
                follow(d, hit, mode, v);
                break;
            case kSizeRadio:
            case kCornerRadio:
                mode = hit == kSizeRadio;
                show_mode(d, mode, v);
                break;
            case kThirdLabel:
                SelectDialogItemText(d, kThird, 0, 32767);
                break;
            case kFourthLabel:
                SelectDialogItemText(d, kFourth, 0, 32767);
                break;
            case kTopLabel:
                SelectDialogItemText(d, kTop, 0, 32767);
                break;
            case kLeftLabel:
                SelectDialogItemText(d, kLeft, 0, 32767);
                break;
        }
        if (confirmed) break;
    }
    DisposeDialog(d);
    return confirmed;
}

bool edit_rectangular_selection(canvas* c) {
    bool is_rect = false;
    // c must be the current document because get_sel_rect takes its limits from
    // canvas::main_buffer, not from a parameter.
    if (!c || c != canvas::main_buffer || !is_selection(c, &is_rect) || !is_rect) return false;
    // r is the copy the dialog edits, while old keeps the former place, so that both areas can be
    // redrawn after the change.
    Rect old = c->selection_rect, r = old;
    bool size_mode = true;
    if (!get_sel_rect(&r, &size_mode)) return false;
    if (!make_rect_selection(c, r, 0, true)) return false;
    update_rt_corner_info(false);
    inval_picture_rect(c, &old);
    inval_picture_rect(c, &r);
    return true;
}
