/*
 * Runs two modal dialogs on a canvas that has ruler info: one edits a guide's position, colour and
 * lock, the other picks the ruler's unit. The guide dialog converts between the guide's
 * fixed-point pixels and ruler units, and writes to the guide only once OK has passed the range
 * check. The units dialog previews a choice in the document itself, then puts the unit back and
 * hands over its result as the return value.
 */
#include "app/dialogs/RulerDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/NumericFields.h"
#include "app/resources/IndexStrings.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/canvas/Guides.h"
#include "effects/frame/EffectFrame.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/panels/Dropper.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "window/document/EditArea.h"
#include "window/rulers/Rulers.h"

namespace {

constexpr short kGuideDialog = 142, kUnitsDialog = 149, kUnitsMenu = 180, kDeleteAllAlert = 30600;
enum : short {
    kOK = 1, kCancel = 2, kOrientation = 3, kPosition = 4, kUnitName = 5, kSwatch = 6, kLocked = 7,
    kAllSameColour = 8, kDeleteAll = 9
};
constexpr short kUnitsPopUp = 3;
constexpr short kMessageList = 1, kVerticalText = 493, kHorizontalText = 494, kColourPrompt = 495;
constexpr short kUnitNames = 6;

// Held outside the dialog function because draw_swatch receives only the dialog and the item; it
// must be set before the swatch is installed.
UInt32 g_colour = 0;
bool g_all_same = false;  // carried from one dialog to the next

std::string list_text(short list, short index) {
    TKVStringUTF8 text;
    GetIndexString(text, list, index);
    return text.StrGet();
}

void draw_swatch(DialogRef d, DialogItemIndex item) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    draw_colour_swatch(dialog_item_box(d, item), g_colour);
    SetPort(saved);
}

ControlRef control_of(DialogRef d, short item) {
    ControlRef c = nullptr;
    GetDialogItemAsControl(d, item, &c);
    return c;
}
bool checked(DialogRef d, short item) {
    ControlRef c = control_of(d, item);
    return c && GetControlValue(c) != 0;
}
void set_checked(DialogRef d, short item, bool on) {
    if (ControlRef c = control_of(d, item)) SetControlValue(c, on ? 1 : 0);
}

// Anything outside pixels to picas becomes pixels, so the result can index the unit names and go
// into the conversions.
short valid_unit(short u) { return u >= kUnitPixels && u <= kUnitPicas ? u : kUnitPixels; }

}  // namespace

bool guide_options_dialog(canvas* c, guide_entry* g, bool vertical) {
    if (!c || !g || !c->ruler_info) return false;
    DialogRef d = GetCenterDialogNoShow(kGuideDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    const short unit = valid_unit(c->ruler_info->unit);
    const double resolution = ruler_resolution(c);
    // A vertical guide is placed along the width, a horizontal one along the height; the same
    // length limits the position accepted at OK.
    const double extent = vertical ? c->width : c->height;
    g_colour = g->colour & 0x00FFFFFF;
    SetDialogItemString(d, kOrientation, list_text(kMessageList, vertical ? kVerticalText : kHorizontalText));
    SetDialogItemString(d, kUnitName, list_text(kUnitNames, unit));
    // Positions are 16.16 fixed point: a stored 6553600 is 100 pixels before its conversion to the
    // unit. OK goes the other way, rounding to the nearest 1/65536 pixel.
    PutDoubleUText(d, kPosition, pixels2units(g->position / 65536.0, unit, resolution, extent), unit);
    const Rect box = dialog_item_box(d, kSwatch);
    SetDialogItem(d, kSwatch, userItem, reinterpret_cast<Handle>(&draw_swatch), &box);
    set_checked(d, kLocked, g->locked != 0);
    set_checked(d, kAllSameColour, g_all_same);
    SelectDialogItemText(d, kPosition, 0, 32767);
    begin_modal_dialog(d, kOK, kCancel);
    bool changed = false;
    Fixed pending = g->position;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kCancel || hit <= 0) break;
        if (hit == kOrientation || hit == kUnitName) SelectDialogItemText(d, kPosition, 0, 32767);
        // ModalDialog only reports the click; the check box has to be switched here.
        if (hit == kLocked || hit == kAllSameColour) set_checked(d, hit, !checked(d, hit));
        if (hit == kSwatch) {
            Str255 prompt;
            const std::string s = list_text(kMessageList, kColourPrompt);
            // The prompt is a Pascal string whose length byte holds 255 at most, so a longer text
            // is cut.
            prompt[0] = UInt8(std::min<size_t>(s.size(), 255));
            std::memcpy(prompt + 1, s.data(), prompt[0]);
            UInt32 chosen = g_colour;
            if (choose_local_color(g_colour, chosen, prompt, nullptr)) {
                g_colour = chosen & 0x00FFFFFF;
                draw_swatch(d, kSwatch);
            }
        }
        if (hit == kDeleteAll) {
            // An answer other than 1 returns to the dialog. Otherwise the fields are dropped
            // unread and the function answers true without writing to g.
            if (caution_alrt(kDeleteAllAlert) != 1) continue;
            end_modal_dialog(d);
            delete_all_guides(c);
            return true;
        }
        if (hit != kOK) continue;
        double v = 0;
        // From 0 to the picture's width (height) in ruler units; a refused text keeps the
        // dialog open with its alert shown.
        if (!GetDoubleIText(d, kPosition, &v, 0, pixels2units(extent, unit, resolution, extent), true)) continue;
        pending = Fixed(std::lround(units2pixels(v, unit, resolution, extent) * 65536.0));
        g->position = pending;
        g->colour = g_colour;
        g->locked = checked(d, kLocked) ? 1 : 0;
        // Remembered only on OK; Cancel and Delete All leave the earlier choice standing.
        g_all_same = checked(d, kAllSameColour);
        // Goes through the vertical and the horizontal guides, locked ones included. Each list is
        // a ring whose head holds no guide, so the walk starts after the head and ends on reaching
        // it.
        if (g_all_same)
            for (bool v2 : {true, false})
                if (queue* list = guide_list(c, v2))
                    for (queue* q = list->next; q != list; q = q->next) guide_of(q)->colour = g_colour;
        changed = true;
        break;
    }
    end_modal_dialog(d);
    return changed;
}

short ruler_units_dialog(canvas* c, short unit) {
    if (!c || !c->ruler_info) return unit;
    DialogRef d = GetCenterDialogNoShow(kUnitsDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return unit;
    // The pop-up is given this local's address, so it has to be ended before the function returns.
    short chosen = valid_unit(unit);
    const EffectServices& fx = effect_services();
    // Each service may be absent. Without a pop-up the dialog still runs, and OK answers the
    // starting unit as valid_unit left it.
    void* popup = fx.popup_install ? fx.popup_install(d, kUnitsPopUp, -1, kUnitsMenu, &chosen) : nullptr;
    begin_modal_dialog(d, kOK, kCancel);
    bool accepted = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kCancel || hit <= 0) break;
        if (hit == kUnitsPopUp && popup && fx.popup_respond && fx.popup_respond(popup)) {
            // Shown at once behind the dialog.
            c->ruler_info->unit = chosen;
            if (c->edit_area) c->edit_area->Invalidate();
        }
        if (hit == kOK) {
            accepted = true;
            break;
        }
    }
    if (fx.popup_terminate) fx.popup_terminate(d);
    end_modal_dialog(d);
    // Undoes the preview, on OK as well: the ruler gets back the unit passed in, and only the
    // return value carries the choice.
    c->ruler_info->unit = unit;
    return accepted ? chosen : unit;
}
