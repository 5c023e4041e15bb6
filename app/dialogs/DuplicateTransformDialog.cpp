/*
 * Edits a working copy of the duplicate transform in a modal dialog and writes the shared one back
 * after OK. The stored form is turned into offsets, scales and angles, shown as field texts, and
 * turned back at the end. After a hit, take_changed compares the texts with those last recorded
 * and hands the changed ones to take, which updates the working copy or beeps. The filter steps
 * the focused field through g_helper, so that pointer is set before the loop and cleared before
 * the helper goes.
 */
#include "app/dialogs/DuplicateTransformDialog.h"

#include <cmath>
#include <string>

#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/NumericFields.h"
#include "commands/menus/MenuState.h"
#include "commands/menus/MenuUpdate.h"
#include "editing/shapes/ShapeTransforms.h"
#include "editing/transform/ReferenceLayers.h"
#include "editing/transform/TransformScripts.h"
#include "platform/qd/Cursors.h"
#include "platform/system/Sound.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"

namespace {

enum : short {
    kOK = 1, kCancel = 2, kHOffset = 3, kVOffset = 4, kHScale = 5, kVScale = 6, kKeep = 7, kAngle = 8, kSlant = 9,
    kFirstFrame = 20, kLastFrame = 25,
};
constexpr double kPi16 = 205888.0;  // pi in 16.16

// What the dialog edits: the offsets, the readable form, and the texts last taken per field.
struct Editing {
    // Offsets in 16.16: 98304 stands for 1.5.
    SInt32 dest_x = 0, dest_y = 0;
    standard_xform s;
    bool keep = false;
    // Indexed directly by item number, hence the size; the slots below kHOffset and the one of
    // kKeep stay empty.
    std::string shown[kSlant + 1];
};

SInt32 fixed(double v) { return SInt32(std::trunc(v * 65536.0 + 0.5)); }
// Degrees become a 16.16 fraction of a half turn, then 16.16 radians: 90 gives 32768, then 102944.
SInt32 angle_of(double degrees) { return SInt32(std::trunc(std::trunc(degrees / 180.0 * 65536.0 + 0.5) * kPi16 / 65536.0)); }
// Back through the same fraction: 102944 is 0.5 of a half turn, so 90.
double degrees_of(SInt32 angle) { return std::trunc(angle / kPi16 * 65536.0) / 65536.0 * 180.0; }

// The text is read back from the dialog so that take_changed compares like with like. An untouched
// field is not parsed again, so the decimals its text leaves out survive: an offset of 12.34 shown
// as 12.3 stays 12.34.
void put(DialogRef d, Editing& e, short item, double v, short decimals) {
    PutDoubleITextPrec(d, item, v, decimals);
    e.shown[item] = GetDialogItemString(d, item);
}

void set_check(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

// The field's text read as its value: taken, or refused with a beep (and for the fields with a
// range the alert first), the value then as it was.
void take(DialogRef d, Editing& e, short item) {
    double v = 0;
    bool ok = false;
    switch (item) {
        case kHOffset:
        case kVOffset: {
            // Any number, as far as 16.16 holds it.
            ok = GetDoubleIText(d, item, &v, 1, 0, false) && std::fabs(v) < 32767.0;
            if (ok) (item == kHOffset ? e.dest_x : e.dest_y) = fixed(v);
            break;
        }
        case kHScale:
        case kVScale:
            ok = GetDoubleIText(d, item, &v, 1, 1000, true);
            if (ok) {
                // The field is in percent: 150 becomes 1.5, stored as 98304.
                const SInt32 scale = fixed(v / 100.0);
                (item == kHScale ? e.s.h_scale : e.s.v_scale) = scale;
                // In proportion, the other scale follows and its new text is recorded at once, so
                // take_changed does not see it as typed. When both were typed into, a valid
                // horizontal scale is read first and replaces the vertical entry.
                if (e.keep) {
                    const short other = item == kHScale ? kVScale : kHScale;
                    (item == kHScale ? e.s.v_scale : e.s.h_scale) = scale;
                    PutDoubleITextPrec(d, other, v, 2);
                    e.shown[other] = GetDialogItemString(d, other);
                }
            }
            break;
        case kAngle:
            ok = GetDoubleIText(d, item, &v, -360, 360, true);
            if (ok) e.s.angle = angle_of(v);
            break;
        case kSlant:
            ok = GetDoubleIText(d, item, &v, -89, 89, true);
            if (ok) e.s.slant = angle_of(v);
            break;
        default: return;
    }
    SetPortDialogPort(d);
    // A refused text is not recorded, so it still differs and is tried again at the next hit other
    // than Cancel.
    if (ok) e.shown[item] = GetDialogItemString(d, item);
    else SysBeep(1);
}

// Fields typed into since they were last read are read now.
void take_changed(DialogRef d, Editing& e) {
    // The fields are consecutive items except for kKeep, a check box with no text to compare.
    for (short item = kHOffset; item <= kSlant; ++item)
        if (item != kKeep && GetDialogItemString(d, item) != e.shown[item]) take(d, e, item);
}

// ModalDialog's filter gets no context argument, so it reaches the helper, a local of
// set_duplicate_transform, through this pointer. It is null outside the modal loop.
EditControlHelper* g_helper = nullptr;

// The arrow keys step the focused field.
Boolean filter(DialogRef d, EventRecord* event, DialogItemIndex* hit) {
    if (!g_helper || !event || event->what != keyDown) return modal_event_filter(event, d, hit);
    const DialogItemIndex focus = GetDialogKeyboardFocusItem(d);
    // Answering true ends ModalDialog with the focused field as the hit, so the loop reads the
    // stepped text straight away.
    if (focus >= kHOffset && focus <= kSlant && focus != kKeep && g_helper->HandleEvent(focus, event)) {
        *hit = focus;
        return true;
    }
    return modal_event_filter(event, d, hit);
}

}  // namespace

void st_update(DialogRef dialog, DialogItemIndex item) {
    if (item != kFirstFrame && item != kFirstFrame + 2 && item != kFirstFrame + 4) return;
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(dialog, item, &type, &h, &box);
    frame_the_titled_box(dialog, box, item, true);
}

bool set_duplicate_transform() {
    // Does not open while the menus are already in their modal state.
    if (in_modal_menu_state) return false;
    DialogRef d = GetCenterDialogNoShow(kDuplicateTransformDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    const ref_trans before = duplicate_transform();
    Editing e;
    e.dest_x = before.v[kRefDestX];
    e.dest_y = before.v[kRefDestY];
    transform_to_standard_xform(before, e.s);
    // The scales start linked when they are exactly equal.
    e.keep = e.s.h_scale == e.s.v_scale;
    for (short item = kFirstFrame; item <= kLastFrame; ++item) {
        // Items 20, 22 and 24 become drawn frames; 21, 23 and 25 are hidden because their texts
        // are drawn with the frames.
        if ((item - kFirstFrame) % 2 == 0) {
            DialogItemType type = 0;
            Handle h = nullptr;
            Rect box{0, 0, 0, 0};
            GetDialogItem(d, item, &type, &h, &box);
            SetDialogItem(d, item, userItem, reinterpret_cast<Handle>(&st_update), &box);
        } else {
            HideDialogItem(d, item);
        }
    }
    put(d, e, kHOffset, e.dest_x / 65536.0, 1);
    put(d, e, kVOffset, e.dest_y / 65536.0, 1);
    put(d, e, kHScale, e.s.h_scale / 65536.0 * 100.0, 2);
    put(d, e, kVScale, e.s.v_scale / 65536.0 * 100.0, 2);
    put(d, e, kAngle, degrees_of(e.s.angle), 1);
    put(d, e, kSlant, degrees_of(e.s.slant), 1);
    set_check(d, kKeep, e.keep);
    EditControlHelper helper(d);
    helper.TrapUpDownArrow(kHOffset, 1.0, 1000.0, 0.1, nullptr, nullptr);
    helper.TrapUpDownArrow(kVOffset, 1.0, 1000.0, 0.1, nullptr, nullptr);
    helper.TrapUpDownArrow(kHScale, 1.0, 1000.0, 1.0, nullptr, nullptr);
    helper.TrapUpDownArrow(kVScale, 1.0, 1000.0, 1.0, nullptr, nullptr);
    helper.TrapUpDownArrow(kAngle, -360.0, 360.0, 0.1, nullptr, nullptr);
    helper.TrapUpDownArrow(kSlant, -89.0, 89.0, 0.1, nullptr, nullptr);
    g_helper = &helper;
    SelectDialogItemText(d, kHOffset, 0, 32767);
    begin_modal_dialog(d, kOK, kCancel);
    bool confirmed = false;
    for (bool open = true; open;) {
        DialogItemIndex hit = 0;
        ModalDialog(filter, &hit);
        // Read before the hit is acted on, so OK includes the field typed into last and a click on
        // kKeep applies to later entries. Cancel skips this, so a half-typed entry raises no
        // alert.
        if (hit != kCancel) take_changed(d, e);
        switch (hit) {
            case kOK: confirmed = true, open = false; break;
            case kCancel: open = false; break;
            case kKeep:
                // Linking changes neither scale yet; the next one typed is copied to the other.
                e.keep = !e.keep;
                set_check(d, kKeep, e.keep);
                break;
            // Hits on items 10 to 19 select the whole text of the field they belong to.
            case 10: case 16: SelectDialogItemText(d, kHScale, 0, 32767); break;
            case 11: case 17: SelectDialogItemText(d, kVScale, 0, 32767); break;
            case 12: case 13: SelectDialogItemText(d, kAngle, 0, 32767); break;
            case 18: SelectDialogItemText(d, kHOffset, 0, 32767); break;
            case 19: SelectDialogItemText(d, kVOffset, 0, 32767); break;
            case 14: case 15: SelectDialogItemText(d, kSlant, 0, 32767); break;
            default: break;
        }
    }
    g_helper = nullptr;
    DisposeDialog(d);
    modal_menu_state(false);
    if (!confirmed) return false;
    // Starts from the transform as it was; if the conversion fails, the shared one has not been
    // touched.
    ref_trans t = before;
    if (!standard_xform_to_transform(e.s, t)) return false;
    // Set after the conversion, so the edited offsets stand whatever it put there.
    t.v[kRefDestX] = e.dest_x;
    t.v[kRefDestY] = e.dest_y;
    duplicate_transform() = t;
    // Recorded with offsets as plain numbers, scales still in 16.16, and slant ahead of angle,
    // both in degrees.
    rec_set_duplicate_transform(e.dest_x / 65536.0, e.dest_y / 65536.0, e.s.h_scale, e.s.v_scale,
                                degrees_of(e.s.slant), degrees_of(e.s.angle));
    return true;
}
