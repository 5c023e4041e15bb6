/*
 * Runs a modal dialog that edits a reference layer's transform as numbers and turns the numbers
 * back into a matrix. set_transform_dialog splits the layer's matrix into scales, angle and slant,
 * shows them, and loops over item hits until Cancel or an accepted OK. On OK the fields go through
 * transform_from_dialog_values, which builds the new matrix and shifts it so that the source's
 * centre does not move. The layer's own transform is only copied until then, so a refused value
 * leaves it as it was and the dialog open.
 */
#include "editing/transform/SetTransformDialog.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/transform/PlaceImage.h"
#include "editing/transform/ReferenceHandles.h"
#include "editing/transform/TransformScripts.h"
#include "platform/system/Sound.h"
#include "platform/ui/MacWindows.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kLeastPercent = 1, kMostPercent = 1000;
// A slant this steep leaves too little of the picture to see.
constexpr double kSteepestSlant = 80;

// Writes n as a Pascal string: the length in byte 0, then the digits with no terminating zero. The
// sign and digits of a 64-bit long take at most 20 characters, so text and out both hold them.
void pascal_number(long n, Str255 out) {
    char text[32];
    const int len = std::snprintf(text, sizeof text, "%ld", n);
    out[0] = UInt8(len);
    std::memcpy(out + 1, text, size_t(len));
}

// Height goes into the first ParamText string and width into the second, the order in which the
// dialog's text must name them.
void param_source_size(const Rect& source) {
    Str255 h, w;
    pascal_number(source.bottom - source.top, h);
    pascal_number(source.right - source.left, w);
    ParamText(h, w, nullptr, nullptr);
}

// Both ends are refused: 80 and 90 are turned down, 79.9 is not.
bool slant_refused(double degrees) { return degrees >= kSteepestSlant && degrees <= 90; }

}  // namespace

// Works on a copy of t in 16.16 fixed point. The source's centre is mapped once by the old
// transform and once by the new, and the difference is added to the new destination, so scaling or
// turning happens about the centre.
bool transform_from_dialog_values(ref_trans& t, const Rect& source, double h_percent, double v_percent,
                                  double angle_degrees, double slant_degrees) {
    auto fixed = [](double v, SInt32& out) {
        v = std::trunc(v);
        // The test is written negated so that a NaN fails it too, and it comes before the cast
        // because converting an out-of-range double to an integer is undefined.
        if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;
        out = SInt32(v);
        return true;
    };
    standard_xform s;
    // Percent and degrees become 16.16 values, with the angles in radians: 50 percent gives
    // 32768.5, cut to 32768, and 90 degrees gives 102944.
    if (!fixed(h_percent * 0.01 * 65536 + 0.5, s.h_scale) || !fixed(v_percent * 0.01 * 65536 + 0.5, s.v_scale) ||
        !fixed(angle_degrees * kRadiansPerDegree * 65536 + 0.5, s.angle) ||
        !fixed(slant_degrees * kRadiansPerDegree * 65536 + 0.5, s.slant))
        return false;
    // The centre is shifted to 16.16 before it is halved, which keeps a half pixel: left 10 and
    // right 21 give 1015808, that is 15.5.
    long before[2] = {((long(source.left) + source.right) << 16) / 2, ((long(source.top) + source.bottom) << 16) / 2};
    long after[2] = {before[0], before[1]};
    reference_to_instance(t, before);
    // Starting from t carries over whatever the new scales and angles do not set, and t itself is
    // written only after the last check.
    ref_trans n = t;
    if (!standard_xform_to_transform(s, n)) return false;
    reference_to_instance(n, after);
    // If the centre was at 100 and the new matrix puts it at 120, the destination moves by -20.
    // The final sum is made in double so that fixed can refuse it before it would overflow.
    if (!fixed(double(n.v[kRefDestX]) + double(before[0] - after[0]), n.v[kRefDestX]) ||
        !fixed(double(n.v[kRefDestY]) + double(before[1] - after[1]), n.v[kRefDestY]))
        return false;
    t = n;
    return true;
}

void set_transform_update(DialogRef d, DialogItemIndex item) {
    if (item != 20 && item != 22 && item != 24) return;
    if (!place_services().frame_titled_box) return;
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    place_services().frame_titled_box(d, box, item);
}

bool set_transform_dialog() {
    canvas* doc = canvas::main_buffer;
    auto* l = doc ? dynamic_cast<layer*>(doc->floating_picture) : nullptr;
    const PlaceServices& ps = place_services();
    if (!l || l->kind != kCruiserPicture || (l->ref_kind != kRefPicture && l->ref_kind != kRefPyramid) ||
        !ps.centered_dialog)
        return false;
    const Rect source = reference_source_rect(*l);
    if (document_services().set_cursor) document_services().set_cursor(-1);
    // ParamText has to come before the dialog is made, so that its text is first drawn with these
    // numbers.
    param_source_size(source);
    DialogRef d = ps.centered_dialog(kSetTransformDialog);
    if (!d) return false;
    // Items 20, 22 and 24 are the boxes and the item after each is its title. A user item's handle
    // slot holds its drawing procedure, and the box is fetched first because SetDialogItem writes
    // the rectangle too. The title items are hidden.
    for (short item = kSetTransformFirstBox; item <= kSetTransformLastBoxTitle; item += 2) {
        DialogItemType type = 0;
        Handle h = nullptr;
        Rect box{0, 0, 0, 0};
        GetDialogItem(d, item, &type, &h, &box);
        SetDialogItem(d, item, userItem, reinterpret_cast<Handle>(&set_transform_update), &box);
        HideDialogItem(d, short(item + 1));
    }
    standard_xform s;
    transform_to_standard_xform(l->ref_transform, s);
    auto put = [&](short item, double v) {
        if (ps.put_number) ps.put_number(d, item, v);
    };
    put(kSetTransformHScale, s.h_scale * 100.0 / 65536.0);
    put(kSetTransformVScale, s.v_scale * 100.0 / 65536.0);
    put(kSetTransformAngle, s.angle / 65536.0 * 57.29577951308232);
    put(kSetTransformSlant, s.slant / 65536.0 * 57.29577951308232);
    // The link starts ticked only when the two fixed-point scales are exactly equal.
    set_dialog_check_box(d, kSetTransformConstrain, s.h_scale == s.v_scale);
    bool retain = ref_retain_mask(*l) != 0;
    short quality = ref_render_quality(*l);
    set_dialog_check_box(d, kSetTransformRetainMask, retain);
    set_dialog_check_box(d, kSetTransformNearest, quality == kRenderNearest);
    set_dialog_check_box(d, kSetTransformInterpolated, quality == kRenderInterpolated);
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kSetTransformOK);
    if (ps.modal_menus) ps.modal_menus(true);
    SelectDialogItemText(d, kSetTransformHScale, 0, 32767);
    auto close = [&] {
        DisposeDialog(d);
        if (ps.modal_menus) ps.modal_menus(false);
    };
    // Without a number reader each read counts as failed, so OK then keeps the dialog open.
    auto read = [&](short item, double* v, double low, double high) {
        return ps.read_number && ps.read_number(d, item, v, low, high);
    };
    // Items that select the text of their field: labels and units beside it.
    static const struct {
        // Several items may lead to one field: 11 and 17 both select the text of field 3, the
        // horizontal scale.
        short item, field;
    } kSelects[] = {{11, 3}, {17, 3}, {12, 4}, {18, 4}, {13, 6}, {14, 6}, {15, 7}, {16, 7}};
    for (;;) {
        DialogItemIndex hit = kNoItem;
        ModalDialog(nullptr, &hit);
        switch (hit) {
            case kSetTransformCancel: close(); return false;
            case kSetTransformHScale:
            case kSetTransformVScale: {
                double v = 0;
                // While the text is not a number from 1 to 1000 the other scale is left alone, so
                // a half-typed value is not copied across.
                if (!read(hit, &v, kLeastPercent, kMostPercent)) break;
                if (dialog_check_box(d, kSetTransformConstrain))
                    put(hit == kSetTransformHScale ? kSetTransformVScale : kSetTransformHScale, v);
                break;
            }
            case kSetTransformConstrain:
            // The Dialog Manager only reports the hit; flipping the box is the program's work.
            case kSetTransformRetainMask: set_dialog_check_box(d, hit, !dialog_check_box(d, hit)); break;
            case kSetTransformNearest:
            case kSetTransformInterpolated:
                set_dialog_check_box(d, kSetTransformNearest, hit == kSetTransformNearest);
                set_dialog_check_box(d, kSetTransformInterpolated, hit == kSetTransformInterpolated);
                break;
            case kSetTransformOK: {
                double h = 0, v = 0, angle = 0, slant = 0;
                // All four fields must read before anything is built. The angles take nearly any
                // number here, and what does not fit is refused by the tests below.
                if (!read(kSetTransformHScale, &h, kLeastPercent, kMostPercent) ||
                    !read(kSetTransformVScale, &v, kLeastPercent, kMostPercent) ||
                    !read(kSetTransformAngle, &angle, -1e9, 1e9) || !read(kSetTransformSlant, &slant, -1e9, 1e9)) {
                    // ParamText strings are shared by all dialogs and alerts of a program, so they
                    // are set again in case the failed read put up a message of its own.
                    param_source_size(source);
                    break;
                }
                ref_trans t = l->ref_transform;
                if (slant_refused(slant) || !transform_from_dialog_values(t, source, h, v, angle, slant)) {
                    SysBeep(1);
                    break;
                }
                // The switches are read before close, which disposes of the dialog they live in.
                retain = dialog_check_box(d, kSetTransformRetainMask);
                quality = dialog_check_box(d, kSetTransformInterpolated) ? kRenderInterpolated : kRenderNearest;
                close();
                do_set_transform(t, retain, quality);
                rec_set_transform(t, retain, quality);
                return true;
            }
            default:
                for (const auto& s2 : kSelects)
                    if (s2.item == hit) SelectDialogItemText(d, s2.field, 0, 32767);
                break;
        }
    }
}
