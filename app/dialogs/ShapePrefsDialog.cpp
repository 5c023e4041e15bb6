/*
 * Runs the shape page of the preferences over a record owned by the caller. shape_prefs_dialog
 * fills the items from the record and changes its switches and colours in place as they are
 * clicked, while the pick distance and the hidden-shapes box are read after the loop. user_item is
 * called back for drawing with no more than a dialog and an item number, so it finds the record
 * and the focused swatch in g_record and g_focus. read_shapes_settings and write_shapes_settings
 * carry the record from and to the process-wide preferences.
 */
#include "app/dialogs/ShapePrefsDialog.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "app/dialogs/PrefsPages.h"
#include "commands/menus/MenuUpdate.h"
#include "document/layers/CruiserIterator.h"
#include "editing/selection/SelectionRecords.h"
#include "palettes/panels/ShapeDialogs.h"
#include "palettes/classic/LegacyPopup.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDDrawing.h"
#include "platform/system/Sound.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

namespace {

enum : short {
    kOK = 1, kCancel = 2, kFirstPenSwitch = 3, kOutlineSwatch = 7, kHandleSwatch = 9, kLargeMarkers = 10,
    kPagePopup = 21, kPickDistance = 25, kPickHidden = 26,
};
constexpr short kSeparators[] = {12, 19, 20, 22};
constexpr UInt32 kPenSwitches[4] = {1, 2, 4, 8};
constexpr UInt32 kLargeMarkersSwitch = 0x10;
constexpr short kFirstSwatchPrompt = 537;

shapes_prefs* g_record = nullptr;
short g_focus = kOutlineSwatch;

// Item 7 gives edit_color, 9 oval_hot_color and other numbers filled_hot_color, so callers keep to
// 7 to 9. The result is a reference, through which the dialog stores a picked colour.
UInt32& swatch_colour(shapes_prefs& r, short item) {
    return item == kOutlineSwatch ? r.edit_color : item == kHandleSwatch ? r.oval_hot_color : r.filled_hot_color;
}

void user_item(DialogRef d, DialogItemIndex item) {
    if (item >= kOutlineSwatch && item <= kHandleSwatch && g_record) {
        draw_shape_swatch(d, item, swatch_colour(*g_record, item) & 0xFFFFFF, g_focus == item);
        return;
    }
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    SetPortDialogPort(d);
    PenNormal();
    MoveTo(box.left, short((box.top + box.bottom) / 2));
    // The pen draws to the right of its point, so ending at right - 1 keeps the line inside the
    // box.
    LineTo(short(box.right - 1), short((box.top + box.bottom) / 2));
}

void toggle(DialogRef d, short item) { set_dialog_box(d, item, !dialog_box_on(d, item)); }

// A whole number of pixels from 1 to 999, blanks around it allowed; 0 for anything else.
long pick_pixels(const std::string& text) {
    const char* p = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an older error would otherwise make
    // a good number fail.
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    // end == p means that no digits were found. strtol skips leading blanks itself and the loop
    // below skips trailing ones, so "12 " gives 12, while "12a" stops at the a and gives 0.
    if (end == p || errno) return 0;
    while (*end == ' ') ++end;
    return *end || v < 1 || v > 999 ? 0 : v;
}

}  // namespace

void read_shapes_settings(shapes_prefs* record) {
    if (record) *record = shapes_preferences;
}

void write_shapes_settings(const shapes_prefs* record) {
    if (!record) return;
    // Assigned first, so that whatever the calls below take from shapes_preferences is already
    // new.
    shapes_preferences = *record;
    save_shape_prefs();
    mask_list_reset();
    redo_flo_list();
    menu_update();
}

short shape_prefs_dialog(shapes_prefs* record) {
    if (!record) return kPrefsPageCancel;
    DialogRef d = open_page(kShapePrefsDialog);
    if (!d) return kPrefsPageCancel;
    g_record = record;
    g_focus = kOutlineSwatch;
    for (short item = kOutlineSwatch; item <= kHandleSwatch; ++item) set_dialog_user_item(d, item, user_item);
    for (short item : kSeparators) set_dialog_user_item(d, item, user_item);
    for (short i = 0; i < 4; ++i) set_dialog_box(d, short(kFirstPenSwitch + i), (record->switches & kPenSwitches[i]) != 0);
    set_dialog_box(d, kLargeMarkers, (record->switches & kLargeMarkersSwitch) != 0);
    set_dialog_box(d, kPickHidden, record->hit_switch != 0);
    // hit_distance is Fixed, with the whole pixels in its upper 16 bits: 0x50000 shows as 5, and a
    // fraction is dropped.
    SetDialogItemString(d, kPickDistance, std::to_string(record->hit_distance >> 16));
    SelectDialogItemText(d, kPickDistance, 0, 32767);
    short page_item = kShapePrefsPage;
    popup_record page_popup;
    popup_initialize(d);
    install_page_popup(page_popup, d, kPagePopup, &page_item);
    PageArrowSteps arrows(d);
    arrows.steps.TrapUpDownArrow(kPickDistance, 1L, 999L, 1L);
    show_page(d);
    short result = 0;
    while (!result) {
        DialogItemIndex hit = 0;
        ModalDialog(arrow_step_filter, &hit);
        if (hit == kOK) {
            result = kPrefsPageOK;
        } else if (hit == kCancel) {
            // Nothing is rolled back: switches and colours were changed in the record itself, so
            // after this result the caller has to drop its copy.
            result = kPrefsPageCancel;
        } else if (hit == kPagePopup) {
            // Another page keeps this page's edits; the distance typed is read below as for OK.
            if (popup_respond(&page_popup) && page_item != kShapePrefsPage) result = page_item;
        } else if (hit >= kFirstPenSwitch && hit < kFirstPenSwitch + 4) {
            toggle(d, hit);
            // Box and bit start out equal and flip together, so they stay in step; item 5, for
            // example, flips bit 4.
            record->switches ^= kPenSwitches[hit - kFirstPenSwitch];
        } else if (hit == kLargeMarkers) {
            toggle(d, hit);
            record->switches ^= kLargeMarkersSwitch;
        } else if (hit == kPickHidden) {
            toggle(d, hit);
        } else if (hit >= kOutlineSwatch && hit <= kHandleSwatch) {
            if (g_focus != hit) {
                g_focus = hit;
                // The three swatches are redrawn together, so the one that had the focus loses its
                // mark.
                for (short item = kOutlineSwatch; item <= kHandleSwatch; ++item) user_item(d, item);
            }
            UInt32 rgb = swatch_colour(*record, hit) & 0xFFFFFF;
            if (click_shape_swatch(d, hit, short(kFirstSwatchPrompt + hit - kOutlineSwatch), &rgb)) {
                swatch_colour(*record, hit) = rgb;
                user_item(d, hit);
            }
        }
    }
    // A distance that is no whole number of pixels in range leaves the distance and the
    // hidden-shapes switch as they were.
    if (const long pixels = pick_pixels(GetDialogItemString(d, kPickDistance))) {
        record->hit_distance = Fixed(pixels << 16);
        record->hit_switch = dialog_box_on(d, kPickHidden) ? 1 : 0;
    }
    g_record = nullptr;
    return close_page(d, result);
}
