#include "app/dialogs/ResizeDialog.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/NumericFields.h"
#include "app/resources/IndexStrings.h"
#include "app/workspace/NewPictureDialog.h"
#include "app/workspace/PreferenceRecords.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/text/TextSettings.h"
#include "editing/transform/ResizeImage.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplates.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"

namespace {

constexpr short kDialog = 62;
enum : DialogItemIndex {
    kOK = 1,
    kCancel = 2,
    kWidth = 3,
    kWidthUnit = 4,
    kHeight = 5,
    kHeightUnit = 6,
    kResolution = 7,
    kResolutionUnit = 8,
    kConstrain = 9,
    kWidthLabel = 10,
    kHeightLabel = 11,
    kResolutionLabel = 12,
    kCurrentBox = 13,
    kCurrentTitle = 14,
    kNewBox = 15,
    kNewTitle = 16,
    kStartWidth = 18,
    kStartWidthUnit = 19,
    kStartHeight = 21,
    kStartHeightUnit = 22,
    kStartResolution = 24,
    kStartResolutionUnit = 25,
};
constexpr short kWidthMenu = 57, kHeightMenu = 58, kResolutionMenu = 54;
constexpr short kMessages = 1, kCurrentSize = 523, kNewSize = 524;
// The unit names by unit code; the two resolution units' names follow the list's other words.
constexpr short kUnitNames = 6, kPerInchName = 12, kPerCentimetreName = 13;
constexpr double kLowest = 0.2, kHighest = 10000.0, kArrowStep = 1.0;
constexpr double kCentimetresPerInch = 2.54, kInchesPerCentimetre = 0.39370078740157477;
constexpr short kTooLargeAlert = 20, kTooCloseAlert = 349;
constexpr short kUndoResolution = 23;
constexpr short kPerInch = 1, kPerCentimetre = 2;

// Held for the process: on, the pixels stay and only the resolution changes.
bool constrain = true;

bool physical(short unit) { return unit >= kUnitInches && unit <= kUnitTwoInches; }
short valid_unit(short u) { return u >= kUnitPixels && u <= kUnitPercent ? u : short(kUnitPixels); }

void set_check_box(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == 0 && c) SetControlValue(c, on ? 1 : 0);
}

void select_all(DialogRef d, DialogItemIndex item) { SelectDialogItemText(d, item, 0, 32767); }

// One side of the picture in the dialog: its field and unit, its size when the dialog opened and
// that size in the field's unit at the starting resolution.
struct Side {
    DialogItemIndex field;
    short unit;
    double start_pixels;
    double start_value;
};

class ResizeFields {
public:
    ResizeFields(DialogRef d, const canvas& doc) : d_(d) {
        start_dpi_ = doc.resolution > 0 && std::isfinite(doc.resolution) ? double(doc.resolution) : 72.0;
        dpi_ = start_dpi_;
        const short unit = valid_unit(prefs.units);
        sides_[0] = {kWidth, unit, double(doc.width), 0};
        sides_[1] = {kHeight, unit, double(doc.height), 0};
        resolution_unit_ = doc.resolution_unit == kPerCentimetre ? kPerCentimetre : kPerInch;
        for (Side& s : sides_) s.start_value = pixels2units(s.start_pixels, s.unit, start_dpi_, s.start_pixels);
        start_resolution_ = dpu_to_shown_resolution(start_dpi_, resolution_unit_);
    }

    short& unit(int side) { return sides_[side].unit; }
    short& resolution_unit() { return resolution_unit_; }
    double* dpi() { return &dpi_; }

    // The fields and the starting column as the dialog opens.
    void show_start() {
        put_starting_values();
        for (const auto& [item, side] : {std::pair{kStartWidth, 0}, std::pair{kStartHeight, 1}})
            PutDoubleUText(d_, item, sides_[side].start_value, sides_[side].unit);
        SetDialogItemString(d_, kStartWidthUnit, index_string_utf8(kUnitNames, sides_[0].unit));
        SetDialogItemString(d_, kStartHeightUnit, index_string_utf8(kUnitNames, sides_[1].unit));
        PutDoubleIText(d_, kStartResolution, start_resolution_);
        SetDialogItemString(d_, kStartResolutionUnit,
                            index_string_utf8(kUnitNames, resolution_unit_ == kPerInch ? kPerInchName : kPerCentimetreName));
        SetDialogItemString(d_, kCurrentTitle,
                            index_string_utf8(kMessages, kCurrentSize) +
                                resize_memory_text(sides_[0].start_pixels, sides_[1].start_pixels));
        refresh_new_size();
        select_all(d_, kWidth);
    }

    // A side typed into: the other side keeps the proportions; with Constrain File Size on, a
    // length in a physical unit trades against the resolution instead of the pixels.
    void side_edited(int i) {
        Side& a = sides_[i];
        Side& b = sides_[1 - i];
        const double v = value(a);
        if (constrain) {
            const bool resizes = a.unit == kUnitPercent ? std::lround(v * 100.0) != 10000
                                                        : a.unit == kUnitPixels && v != a.start_pixels;
            if (resizes) {
                constrain = false;
                set_check_box(d_, kConstrain, false);
            }
        }
        const double pixels = units2pixels(v, a.unit, dpi_, a.start_pixels);
        if (!(b.unit == kUnitPixels && constrain)) {
            const double other = b.start_pixels * pixels / a.start_pixels;
            PutDoubleUText(d_, b.field, pixels2units(other, b.unit, dpi_, b.start_pixels), b.unit);
        }
        if (!constrain || a.unit == kUnitPixels) {
            refresh_new_size();
            return;
        }
        const double shown = resolution_value() * a.start_pixels / pixels;
        put_resolution(shown);
        dpi_ = shown_resolution_to_dpu(shown, resolution_unit_);
    }

    // A resolution typed: physical lengths keep their numbers (the pixels follow) unless the
    // pixels are held; otherwise every length not in pixels keeps its pixel size.
    void resolution_edited() {
        const double now = shown_resolution_to_dpu(resolution_value(), resolution_unit_);
        if (!(physical(sides_[0].unit) && physical(sides_[1].unit) && !constrain))
            for (Side& s : sides_) {
                if (s.unit == kUnitPixels) continue;
                const double pixels = units2pixels(value(s), s.unit, dpi_, s.start_pixels);
                PutDoubleUText(d_, s.field, pixels2units(pixels, s.unit, now, s.start_pixels), s.unit);
            }
        dpi_ = now;
        if (!constrain) refresh_new_size();
    }

    // A side's unit picked: the field shows its length in the new unit.
    void side_unit_changed(int i, short before) {
        Side& s = sides_[i];
        const double pixels = constrain ? s.start_pixels : units2pixels(value(s, before), before, dpi_, s.start_pixels);
        PutDoubleUText(d_, s.field, pixels2units(pixels, s.unit, dpi_, s.start_pixels), s.unit);
        s.start_value = pixels2units(s.start_pixels, s.unit, start_dpi_, s.start_pixels);
        if (GetDialogKeyboardFocusItem(d_) == s.field) select_all(d_, s.field);
    }

    void resolution_unit_changed(short before) {
        if (before == resolution_unit_) return;
        const double factor = resolution_unit_ == kPerCentimetre ? kInchesPerCentimetre : kCentimetresPerInch;
        put_resolution(resolution_value() * factor);
        start_resolution_ *= factor;
        if (GetDialogKeyboardFocusItem(d_) == kResolution) select_all(d_, kResolution);
    }

    void constrain_toggled() {
        constrain = !constrain;
        set_check_box(d_, kConstrain, constrain);
        if (!constrain) return;
        put_starting_values();
        dpi_ = start_dpi_;
        select_all(d_, kWidth);
        refresh_new_size();
    }

    // The new size's title, rebuilt and its box drawn again when it changed.
    void refresh_new_size() {
        const std::string title =
            index_string_utf8(kMessages, kNewSize) + resize_memory_text(pixels_of(sides_[0]), pixels_of(sides_[1]));
        const std::string before = GetDialogItemString(d_, kNewTitle);
        if (before == title) return;
        SetDialogItemString(d_, kNewTitle, title);
        DialogItemType type;
        Handle h;
        Rect box;
        GetDialogItem(d_, kNewBox, &type, &h, &box);
        // The title sits over the frame's top edge and may have been wider than the new one.
        box.top = short(box.top - 12);
        InsetRect(&box, -6, 0);
        InvalWindowRect(GetDialogWindow(d_), &box);
    }

    // OK: the three numbers within their limits and the sides within the largest picture.
    // False keeps the dialog open (its alert shown).
    bool accept(canvas* doc, double* scale, double* dpi) {
        double w = 0, h = 0, r = 0;
        if (!GetDoubleIText(d_, kWidth, &w, kLowest, kHighest, true) ||
            !GetDoubleIText(d_, kHeight, &h, kLowest, kHighest, true) ||
            !GetDoubleIText(d_, kResolution, &r, kLowest, kHighest, true))
            return false;
        if (GetDialogItemString(d_, kResolution) == resolution_text_) r = resolution_exact_;
        const double resolution = shown_resolution_to_dpu(r, resolution_unit_);
        double factor = 1.0;
        if (!constrain) {
            const double nw = units2pixels(w, sides_[0].unit, resolution, sides_[0].start_pixels);
            const double nh = units2pixels(h, sides_[1].unit, resolution, sides_[1].start_pixels);
            factor = std::sqrt(nw * nh / (sides_[0].start_pixels * sides_[1].start_pixels));
            if (nw > kLargestSide || nh > kLargestSide || !resize_fits(doc, factor)) {
                stop_alrt(kTooLargeAlert);
                return false;
            }
        }
        // Percent means nothing for the next document: such a unit is not kept.
        if (sides_[0].unit != kUnitPercent) doc->width_unit = sides_[0].unit;
        if (sides_[1].unit != kUnitPercent) doc->height_unit = sides_[1].unit;
        doc->resolution_unit = resolution_unit_;
        *scale = factor;
        *dpi = resolution;
        return true;
    }

private:
    // A field's number; zero or less (or no number yet) counts as its starting value.
    double value(const Side& s, short unit_shown = 0) const {
        const double v = QGetDoubleIText(d_, s.field);
        if (v > 0) return v;
        const short unit = unit_shown ? unit_shown : s.unit;
        return pixels2units(s.start_pixels, unit, start_dpi_, s.start_pixels);
    }
    // The resolution as the field holds it: the exact number put there while its text is the
    // one shown, so that a unit changed there and back, or a field left alone, loses nothing.
    double resolution_value() const {
        if (GetDialogItemString(d_, kResolution) == resolution_text_) return resolution_exact_;
        const double v = QGetDoubleIText(d_, kResolution);
        return v > 0 ? v : start_resolution_;
    }
    void put_resolution(double v) {
        PutDoubleIText(d_, kResolution, v);
        resolution_text_ = GetDialogItemString(d_, kResolution);
        resolution_exact_ = v;
    }
    double pixels_of(const Side& s) const { return units2pixels(value(s), s.unit, dpi_, s.start_pixels); }
    void put_starting_values() {
        for (const Side& s : sides_) PutDoubleUText(d_, s.field, s.start_value, s.unit);
        put_resolution(start_resolution_);
    }

    DialogRef d_;
    Side sides_[2];
    short resolution_unit_ = kPerInch;
    double start_dpi_ = 72.0, dpi_ = 72.0, start_resolution_ = 72.0;
    std::string resolution_text_;
    double resolution_exact_ = 72.0;
};

// The two titled boxes of the current and the new size, titled by the hidden item after each.
void install_titled_box(DialogRef d, DialogItemIndex item) {
    const Rect box = dialog_item_box(d, item);
    SetDialogItem(d, item, userItem | itemDisable, reinterpret_cast<Handle>(NewUserItemUPP(draw_titled_box_item)),
                  &box);
}

// The dialog's outcome: false when cancelled.
bool run_resize_dialog(canvas* doc, double* scale, double* resolution) {
    DialogRef d = GetCenterDialogNoShow(kDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    InitCursor();
    ResizeFields fields(d, *doc);
    EditControlHelper steps(d);
    for (DialogItemIndex item : {kWidth, kHeight, kResolution})
        steps.TrapUpDownArrow(item, kLowest, kHighest, kArrowStep, nullptr, nullptr);
    set_arrow_step_fields(&steps);
    for (DialogItemIndex item : {kCurrentBox, kNewBox}) install_titled_box(d, item);
    HideDialogItem(d, kCurrentTitle);
    HideDialogItem(d, kNewTitle);
    popup_record width_popup, height_popup, resolution_popup;
    popup_initialize(d);
    popup_install(&width_popup, CurResFile(), d, 0, kWidthUnit, -1, kWidthMenu, nullptr, &fields.unit(0), nullptr,
                  true, false);
    popup_install(&height_popup, CurResFile(), d, 0, kHeightUnit, -1, kHeightMenu, nullptr, &fields.unit(1), nullptr,
                  true, false);
    popup_install(&resolution_popup, CurResFile(), d, 0, kResolutionUnit, -1, kResolutionMenu, nullptr,
                  &fields.resolution_unit(), nullptr, true, false);
    for (popup_record* p : {&width_popup, &height_popup, &resolution_popup}) resize_popup(p);
    set_check_box(d, kConstrain, constrain);
    fields.show_start();
    begin_modal_dialog(d, kOK, kCancel);
    bool accepted = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(arrow_step_filter, &hit);
        if (hit == kCancel || hit <= 0) break;
        switch (hit) {
            case kOK:
                accepted = fields.accept(doc, scale, resolution);
                if (!accepted) SetPortDialogPort(d);
                break;
            case kWidth: fields.side_edited(0); break;
            case kHeight: fields.side_edited(1); break;
            case kResolution: fields.resolution_edited(); break;
            case kWidthUnit:
            case kHeightUnit: {
                const int side = hit == kWidthUnit ? 0 : 1;
                const short before = fields.unit(side);
                if (popup_respond(side == 0 ? &width_popup : &height_popup) && fields.unit(side) != before)
                    fields.side_unit_changed(side, before);
                break;
            }
            case kResolutionUnit: {
                const short before = fields.resolution_unit();
                if (popup_respond(&resolution_popup)) fields.resolution_unit_changed(before);
                break;
            }
            case kConstrain: fields.constrain_toggled(); break;
            case kWidthLabel: select_all(d, kWidth); break;
            case kHeightLabel: select_all(d, kHeight); break;
            case kResolutionLabel: select_all(d, kResolution); break;
            default: break;
        }
        if (accepted) break;
    }
    set_arrow_step_fields(nullptr);
    popup_terminate(d);
    end_modal_dialog(d);
    return accepted;
}

}  // namespace

std::string resize_memory_text(double width, double height) { return memory_size_text(width * height * 4.0, true); }

void do_resize() {
    canvas* doc = canvas::main_buffer;
    if (!doc || doc->width < 1 || doc->height < 1) return;
    const double old_res = doc->resolution;
    double scale = 1.0, resolution = old_res;
    if (!run_resize_dialog(doc, &scale, &resolution)) return;
    if (resolution != old_res) {
        doc->resolution = float(resolution);
        doc->changed = true;
        menu_update();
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
