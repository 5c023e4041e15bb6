/*
 * Edits a grid's kind, three lengths and two colours in a modal dialog, and writes them to the
 * grid together once all lengths are valid. A length has three companions: its unit, its reference
 * (the pixels that 100 percent means) and its exact pixel value with the text last shown. While
 * the text is unchanged the exact value is used, so display rounding does not build up. Unit
 * changes go through grid_length_in_unit and then show, which updates the text and the exact
 * value.
 */
#include "app/dialogs/GridOptionsDialog.h"

#include <cstring>
#include <string>

#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/NumericFields.h"
#include "app/resources/IndexStrings.h"
#include "app/workspace/PreferenceRecords.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "effects/frame/EffectFrame.h"
#include "painting-aids/grids/GridDefinition.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/panels/Dropper.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"

namespace {

constexpr short kDialog = 102, kKindMenu = 92;
enum : short {
    kOK = 1, kCancel = 2, kKind = 3, kSpacingX = 4, kSpacingY = 5, kThickness = 6,
    kSpacingXUnit = 7, kSpacingYUnit = 8, kThicknessUnit = 9, kLineSwatch = 10,
    kBackgroundSwatch = 11, kSpacingXTitle = 12, kSpacingYTitle = 13, kThicknessTitle = 14,
    kLineFrame = 15, kBackgroundFrame = 17
};
constexpr short kUnitMenus[3] = {59, 90, 91};
constexpr short kMessageList = 1, kLinePrompt = 396, kBackgroundPrompt = 397;
// Limits in pixels, converted to a field's unit when OK checks it.
constexpr double kLeast = 0.9, kMostSpacing = 16382, kMostThickness = 1638.2;
constexpr double kDefaultResolution = 72;

// Ties a length's edit item to its unit popup, the title that selects it and its upper limit; the
// order of kFields is also that of units, reference and exact.
struct Field {
    short item, unit_item, title;
    double most;  // pixels
};
constexpr Field kFields[3] = {{kSpacingX, kSpacingXUnit, kSpacingXTitle, kMostSpacing},
                              {kSpacingY, kSpacingYUnit, kSpacingYTitle, kMostSpacing},
                              {kThickness, kThicknessUnit, kThicknessTitle, kMostThickness}};

// Working colours, kept at file level because the drawing procedure receives just the dialog and
// item. The grid gets them on OK.
UInt32 g_line = 0, g_background = 0;

void grd_update(DialogRef d, DialogItemIndex item) {
    // The caller's port is restored at the end, as this can be called in the middle of other
    // drawing.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    const Rect box = dialog_item_box(d, item);
    if (item == kLineSwatch) draw_colour_swatch(box, g_line);
    if (item == kBackgroundSwatch) draw_colour_swatch(box, g_background);
    if (item == kLineFrame || item == kBackgroundFrame) {
        ForeColor(blackColor);
        FrameRect(&box);
    }
    SetPort(saved);
}

// A unit outside the known range, as a stored preference might hold, becomes pixels.
short valid_unit(short u) { return u >= kUnitPixels && u <= kUnitPercent ? u : kUnitPixels; }

bool pick_colour(DialogRef d, short item, short prompt, UInt32* colour) {
    TKVStringUTF8 text;
    GetIndexString(text, kMessageList, prompt);
    const std::string s = text.StrGet();
    Str255 p;
    // A Pascal string holds at most 255 bytes, so a longer prompt is cut.
    p[0] = UInt8(s.size() > 255 ? 255 : s.size());
    std::memcpy(p + 1, s.data(), p[0]);
    UInt32 chosen = *colour;
    // The top byte is masked off on the way in and out, leaving 24 bits of colour. A cancelled
    // choice leaves the colour unchanged.
    if (!choose_local_color(*colour & 0x00FFFFFF, chosen, p, nullptr)) return false;
    *colour = chosen & 0x00FFFFFF;
    SetPortDialogPort(d);
    grd_update(d, item);
    return true;
}

}  // namespace

// The old reference is used to read the number before the result replaces it. With 20 pixels as
// reference, 50 percent is 10 pixels, which becomes the new reference; shown in percent again it
// is 100.
double grid_length_in_unit(double shown, short before, short after, double resolution, double* reference) {
    const double pixels = units2pixels(shown, before, resolution, *reference);
    *reference = pixels;
    return after == kUnitPercent ? 100 : pixels2units(pixels, after, resolution, pixels);
}

bool grid_options(grid_def* g) {
    if (!g) return false;
    const canvas* doc = canvas::main_buffer;
    // Without a document, or with a resolution that is not positive, 72 is used.
    const double resolution = doc && doc->resolution > 0 ? double(doc->resolution) : kDefaultResolution;
    DialogRef d = GetCenterDialogNoShow(kDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    g_line = g->line_color;
    g_background = g->background_color;
    for (short item : {kLineSwatch, kBackgroundSwatch, kLineFrame, kBackgroundFrame}) {
        const Rect box = dialog_item_box(d, item);
        SetDialogItem(d, item, userItem, reinterpret_cast<Handle>(&grd_update), &box);
    }
    // A kind outside 1 to 4 starts as 1.
    short kind = (g->kind >= 1 && g->kind <= 4) ? g->kind : 1;
    // All three lengths start in the ruler's unit.
    const short ruler = valid_unit(prefs.units);
    short units[3] = {ruler, ruler, ruler};
    // What 100 percent is for each field: its length in pixels when its unit last changed.
    double reference[3] = {g->spacing_x, g->spacing_y, g->thickness};
    const EffectServices& fx = effect_services();
    void* kind_popup = fx.popup_install ? fx.popup_install(d, kKind, -1, kKindMenu, &kind) : nullptr;
    void* unit_popups[3] = {};
    // A field whose text is still the one shown keeps its exact length: what the unit's
    // decimals leave out is not lost by opening the dialog and confirming it.
    double exact[3] = {g->spacing_x, g->spacing_y, g->thickness};
    std::string shown_text[3];
    // Expects reference[i] to be updated already; the calls ensure this, as grid_length_in_unit
    // runs while the arguments are evaluated. The text is read back from the dialog for later
    // comparison.
    auto show = [&](int i, double value) {
        PutDoubleUText(d, kFields[i].item, value, units[i]);
        shown_text[i] = GetDialogItemString(d, kFields[i].item);
        exact[i] = reference[i];
    };
    for (int i = 0; i < 3; ++i) {
        if (fx.popup_install) unit_popups[i] = fx.popup_install(d, kFields[i].unit_item, -1, kUnitMenus[i], &units[i]);
        show(i, grid_length_in_unit(reference[i], kUnitPixels, units[i], resolution, &reference[i]));
    }
    EditControlHelper steps(d);
    // The arrow keys are given the address of the unit, so steps follow the unit chosen at the
    // time.
    for (int i = 0; i < 3; ++i)
        steps.TrapUpDownArrow(kFields[i].item, 1.0, kFields[i].most, 1.0, &units[i],
                              const_cast<double*>(&resolution));
    SelectDialogItemText(d, kSpacingX, 0, 32767);
    begin_modal_dialog(d, kOK, kCancel);
    bool accepted = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        // A hit of zero or less ends the dialog like Cancel, with the grid untouched.
        if (hit == kCancel || hit <= 0) break;
        if (hit == kKind && kind_popup && fx.popup_respond) fx.popup_respond(kind_popup);
        for (int i = 0; i < 3; ++i) {
            if (hit == kFields[i].title) SelectDialogItemText(d, kFields[i].item, 0, 32767);
            if (hit != kFields[i].unit_item || !unit_popups[i] || !fx.popup_respond) continue;
            // The popup overwrites units[i], and a typed number still has to be read in the old
            // unit.
            const short before = units[i];
            // Choosing the same unit again converts nothing, so the text and the reference stay.
            if (!fx.popup_respond(unit_popups[i]) || units[i] == before) continue;
            // An untouched field converts from its exact length, a typed one from its number.
            const bool untouched = GetDialogItemString(d, kFields[i].item) == shown_text[i];
            show(i, untouched ? grid_length_in_unit(exact[i], kUnitPixels, units[i], resolution, &reference[i])
                              : grid_length_in_unit(QGetDoubleIText(d, kFields[i].item), before, units[i],
                                                    resolution, &reference[i]));
            SelectDialogItemText(d, kFields[i].item, 0, 32767);
        }
        if (hit == kLineSwatch) pick_colour(d, kLineSwatch, kLinePrompt, &g_line);
        if (hit == kBackgroundSwatch) pick_colour(d, kBackgroundSwatch, kBackgroundPrompt, &g_background);
        if (hit != kOK) continue;
        // Each field within 0.9 of a pixel and its most, counted in its own unit; an invalid
        // one keeps the dialog open with its alert shown.
        double pixels[3] = {};
        bool valid = true;
        // Stops at the first invalid field, so one alert is shown at a time.
        for (int i = 0; i < 3 && valid; ++i) {
            // In percent the limits depend on the reference: with 20 pixels, a spacing may run
            // from 4.5 to 81910 percent.
            const double low = pixels2units(kLeast, units[i], resolution, reference[i]);
            const double high = pixels2units(kFields[i].most, units[i], resolution, reference[i]);
            double v = 0;
            const bool untouched = GetDialogItemString(d, kFields[i].item) == shown_text[i];
            valid = GetDoubleIText(d, kFields[i].item, &v, low, high, true);
            // An unchanged text passes the range check too, but its exact length is stored, not
            // the rounded number.
            pixels[i] = untouched ? exact[i] : units2pixels(v, units[i], resolution, reference[i]);
        }
        if (!valid) {
            SetPortDialogPort(d);
            continue;
        }
        // Reached with all three lengths valid, so the grid is never left partly changed.
        g->spacing_x = float(pixels[0]);
        g->spacing_y = float(pixels[1]);
        g->thickness = float(pixels[2]);
        g->spacing_x_unit = units[0];
        g->spacing_y_unit = units[1];
        g->thickness_unit = units[2];
        g->kind = kind;
        g->line_color = g_line;
        g->background_color = g_background;
        // Confirming makes the background opaque, whatever it was before.
        g->transparent_background = 0;
        accepted = true;
        break;
    }
    // The popups hold addresses of the locals above and belong to the dialog, so they go before it
    // closes.
    if (fx.popup_terminate) fx.popup_terminate(d);
    end_modal_dialog(d);
    return accepted;
}
