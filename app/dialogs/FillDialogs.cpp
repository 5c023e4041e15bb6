/*
 * Runs the Fill, Super Soften and Auto Select or Auto Mask dialogs. Fill goes through the shared
 * effect dialog, which calls back into the functions here; they share file-level state, so
 * fill_dialog sets the target, area and mask choice before the run. Its source and opacity are
 * written to fill_with and fill_opacity while the dialog is open, and document_stale marks when
 * the document's preview has to be made again. The other two dialogs keep their choices in locals
 * and store them on OK.
 */
#include "app/dialogs/FillDialogs.h"

#include <cstdio>
#include <string>

#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/FieldDialog.h"
#include "app/dialogs/NumericFields.h"
#include "app/resources/IndexStrings.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/WindowMenu.h"
#include "document/canvas/Canvas.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "document/view/DrawPicture.h"
#include "editing/fill/FillCommand.h"
#include "editing/fill/FillState.h"
#include "editing/fill/GenerateMask.h"
#include "editing/fill/Soften.h"
#include "editing/selection/SelectionState.h"
#include "materials/Weaving.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/qd/Cursors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"

namespace {

// ---- Fill

constexpr short kFillDialog = 222, kFirstSource = 3, kLastSource = 6, kOpacityItem = 7, kFillPreview = 8;
constexpr short kSliderLabels = 2, kOpacityLabel = 59, kGeneralMessages = 1;
constexpr short kMemoryTitle = 1;

// The dialog's copies of the settings. The opacity is 16.16, and the slider is given its address,
// so it has to outlive the slider.
SInt16 local_fill_type = 0;
SInt32 local_fill_opacity = 0x10000;
void* fw_sl_opacity = nullptr;
// The value of fill_with last known here; a difference means that something outside the dialog
// changed it.
SInt16 seen_fill_with = 0;
// Set by fill_controls and read by the ready step, which shows the alert and stops the dialog.
bool slider_failed = false;
// The document shows the fill as the dialog's settings make it; redrawn when they change.
picture* fill_target = nullptr;
Rect fill_area{0, 0, 0, 0};
// True when the settings have changed since the fill was last laid on the document, so that
// repeated preview draws do not fill it again.
bool fill_masked = false, document_stale = true;

ControlRef item_control(DialogRef d, short item) {
    ControlRef c = nullptr;
    return GetDialogItemAsControl(d, item, &c) == noErr ? c : nullptr;
}

// Sets all four source buttons, so exactly the one matching local_fill_type is on; item 3 is
// source 0.
void check_source(DialogRef d) {
    for (short item = kFirstSource; item <= kLastSource; ++item)
        if (ControlRef c = item_control(d, item)) SetControlValue(c, item - kFirstSource == local_fill_type ? 1 : 0);
}

// Called by the slider as it changes: 49152 becomes an opacity of 0.75.
void fw_preview_update() {
    fill_opacity = double(local_fill_opacity) / 65536.0;
    document_stale = true;
    preview_inval();
}

// The slider may be missing, or its drawing service unset; the item is then left blank.
void fw_useritemproc(DialogRef, DialogItemIndex item) {
    if (item == kOpacityItem && fw_sl_opacity && effect_services().slider_draw)
        effect_services().slider_draw(fw_sl_opacity);
}

// A modal dialog takes no update events for the other windows: the document is drawn now.
void draw_document_now() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->edit_area) return;
    // The dialog's own drawing goes on in its port.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    draw_picture(doc, nullptr, nullptr);
    SetPort(saved);
}

// The flag is cleared before drawing, so the document counts as current from here until a setting
// changes.
void show_in_document() {
    fill_document_preview_show();
    document_stale = false;
    draw_document_now();
}

// Works in one of two ways. With the preview on the document, the document is refreshed if stale
// and its pixels are shown unchanged; otherwise the fill is computed row by row for the dialog's
// view alone.
void fill_preview(picture* p, const Rect& visible, bool masked) {
    if (fill_document_preview_on()) {
        // The document holds the previewed fill: the dialog's view shows it as it is.
        if (document_stale) show_in_document();
        EffectRule rule;
        rule.honours_masks = false;
        // Changes nothing: the fill is in the picture already, and applying it again would double
        // it.
        rule.apply_at = [](const void*, UInt32*, long, short, short) {};
        effect_rows(p, visible, false, true, 0, rule);
        return;
    }
    // Sets up the fill for the whole of totrect; when that fails nothing is drawn.
    if (!fill_rect(p, totrect, true)) return;
    // A named object, so the weave's scope lasts until effect_rows below has finished.
    const FillWeaveScope weave(totrect);
    EffectRule rule;
    rule.honours_masks = false;
    rule.apply_at = [](const void*, UInt32* row, long count, short v, short h) {
        // The row function takes h before v, the reverse of the order in which they arrive here.
        fill_preview_row(row, h, v, short(count));
    };
    effect_rows(p, visible, masked, true, 0, rule);
}

// Runs as the dialog opens: takes over the current settings, makes the slider, corrects a source
// that cannot be used and starts the preview on the document.
void fill_controls(DialogRef d) {
    local_fill_type = fill_with;
    local_fill_opacity = SInt32(fill_opacity * 65536.0 + 0.5);
    const Rect box = dialog_item_box(d, kOpacityItem);
    SetDialogItem(d, kOpacityItem, userItem, reinterpret_cast<Handle>(NewUserItemUPP(fw_useritemproc)), &box);
    static const short aligned[] = {kOpacityLabel};
    // The slider runs from 0 to 0x10000 in steps of 655, about one percent.
    fw_sl_opacity = effect_services().slider_make
                        ? effect_services().slider_make(d, kOpacityItem, kSliderLabels, kOpacityLabel, aligned, 1, 0,
                                                        0x10000, &local_fill_opacity, 0x10000 / 100, true,
                                                        fw_preview_update)
                        : nullptr;
    slider_failed = fw_sl_opacity == nullptr;
    if (fw_sl_opacity && effect_services().slider_draw) effect_services().slider_draw(fw_sl_opacity);
    ControlRef clone = item_control(d, kFirstSource + kFillWithClone);
    // Without a clone source its button is dimmed, and a fill set to clone falls back to source 0.
    if (!clone_source) {
        if (clone) DeactivateControl(clone);
        if (local_fill_type == kFillWithClone) local_fill_type = 0;
    }
    // The fourth source is the weave while one is current.
    if (ControlRef weave = item_control(d, kFirstSource + kFillWithWeave)) {
        Str255 title;
        weave_source_title(title);
        if (title[0]) SetControlTitle(weave, title);
    }
    // Written back because the fallback above may have changed it; seen_fill_with follows, so
    // fill_item does not take this for an outside change.
    fill_with = local_fill_type;
    seen_fill_with = fill_with;
    check_source(d);
    document_stale = true;
    // Started last, since the first showing already uses the corrected source and the opacity.
    if (fill_document_preview_start(fill_target, fill_area, fill_masked)) show_in_document();
}

bool fill_item(DialogRef d, short item) {
    // The fill-source palette may have changed the source while the dialog is open.
    if (fill_with != seen_fill_with) {
        local_fill_type = seen_fill_with = fill_with;
        check_source(d);
        document_stale = true;
        preview_inval();
    }
    if (item >= kFirstSource && item <= kLastSource) {
        // A hit on the clone button is refused while there is no clone source.
        if (item - kFirstSource == kFillWithClone && !clone_source) return false;
        local_fill_type = SInt16(item - kFirstSource);
        // Both are set together, so the comparison at the top picks up outside changes alone.
        fill_with = seen_fill_with = local_fill_type;
        check_source(d);
        document_stale = true;
        return true;
    }
    if (item == kOpacityItem && fw_sl_opacity && effect_services().slider_click) {
        SetPortDialogPort(d);
        // A click the slider does not take leaves the opacity and the preview as they are.
        if (!effect_services().slider_click(fw_sl_opacity, effect_press_point(d))) return false;
        fill_opacity = double(local_fill_opacity) / 65536.0;
        document_stale = true;
        return true;
    }
    return false;
}

void fill_closing(DialogRef) {
    // The picture as it was, before the fill on OK saves it for undo.
    fill_document_preview_end();
    if (fw_sl_opacity && effect_services().slider_dispose) effect_services().slider_dispose(fw_sl_opacity);
    // Cleared so that the item's drawing procedure does not touch the disposed slider.
    fw_sl_opacity = nullptr;
}

// ---- Super Soften

constexpr short kSoftenDialog = 192, kRadiusField = 3, kWrapBox = 4;

// ---- Auto Select and Auto Mask

constexpr short kGenerateDialog = 118, kPropertyLabel = 3, kPropertyPopup = 4, kInvertedBox = 5;
constexpr short kPropertiesMenu = 99, kTitles = 400, kMaskTitle = 62, kSelectTitle = 63;

}  // namespace

bool fill_dialog(picture* target, const Rect& area) {
    EffectDialog spec;
    spec.id = kFillDialog;
    spec.preview_item = kFillPreview;
    spec.fill = fill_controls;
    spec.item = fill_item;
    spec.preview = fill_preview;
    spec.on_document = false;  // the fill's own preview is laid on the document already
    spec.closing = fill_closing;
    // The slider is made in fill_controls, which cannot itself refuse to go on; its failure is
    // reported here.
    spec.ready = [] {
        if (slider_failed && effect_services().stop_alert) effect_services().stop_alert(kGeneralMessages, kMemoryTitle);
        return !slider_failed;
    };
    // Stores the final settings once more from the dialog's copies.
    spec.accept = [](DialogRef) {
        fill_opacity = double(local_fill_opacity) / 65536.0;
        fill_with = local_fill_type;
        return true;
    };
    EffectRun run;
    run.doc = canvas::main_buffer;
    run.target = target;
    run.rect = area;
    bool rectangular = false, on_floater = false, on_mask = false;
    if (run.doc) is_selection_effect(run.doc, &rectangular, &on_floater, &on_mask, nullptr, true);
    // A rectangular selection needs no mask, as the area alone describes it. Without a document
    // this stays true.
    run.masked = !rectangular;
    // A channel's fill is shown in the dialog only: the document's colours are not its target.
    fill_target = on_mask ? nullptr : target;
    fill_area = area;
    fill_masked = run.masked;
    const bool ok = run_effect_dialog(spec, run);
    // Ended already as the dialog closed; here for a dialog that never opened.
    fill_document_preview_end();
    fill_target = nullptr;
    return ok;
}

// Radius and wrap choice are stored together once the number is accepted; a refused number or
// Cancel leaves both as they were.
bool soften_dialog(Fixed* radius, bool* wraps) {
    if (!radius || !wraps) return false;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(*radius) / 65536.0);
    DialogRef d = open_field_dialog(kSoftenDialog, nullptr, kRadiusField, text);
    if (!d) return false;
    // A local copy that the click handler toggles; both lambdas refer to it, which holds because
    // run_field_dialog returns before it goes.
    bool wrap = *wraps;
    if (ControlRef c = item_control(d, kWrapBox)) SetControlValue(c, wrap ? 1 : 0);
    return run_field_dialog(
        d,
        [&] {
            double value = 0;
            if (!GetDoubleIText(d, kRadiusField, &value, 0, kLargestSoften, true)) return false;
            *radius = Fixed(value * 65536.0 + 0.5);
            *wraps = wrap;
            return true;
        },
        [&](short item) {
            // The box does not switch by itself: the value is flipped here and then shown.
            if (item != kWrapBox) return;
            wrap = !wrap;
            if (ControlRef c = item_control(d, kWrapBox)) SetControlValue(c, wrap ? 1 : 0);
        });
}

bool generate_dialog(bool selection) {
    const SInt16 kept_using = gf_using;
    const bool kept_inverted = gf_inverted;
    unsigned char title[256] = {0};
    GetIndexString(title, kTitles, selection ? kSelectTitle : kMaskTitle);
    DialogRef d = GetNewDialog(kGenerateDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    SetWTitle(GetDialogWindow(d), title);
    if (!selection) HideDialogItem(d, kPropertyLabel);
    CenterWindow(GetDialogWindow(d));
    const EffectServices& fx = effect_services();
    // The popup works on this local through its address, so gf_using is not touched while the
    // dialog is open.
    SInt16 value = gf_using;
    void* popup = fx.popup_install ? fx.popup_install(d, kPropertyPopup, kPropertyLabel, kPropertiesMenu, &value) : nullptr;
    if (MenuRef menu = GetMenuHandle(kPropertiesMenu)) {
        const bool clone = clone_source != nullptr;
        // The clone source is looked into only after the null test. Its selection can be used when
        // it has a mask without paths or rendered friskets.
        const bool clone_selection = clone && (clone_source->selection_flags[kSelMaskWithoutPaths] ||
                                               are_rendered_friskets(clone_source));
        for (short item : {short(kGenerateCloneDifference), short(kGenerateCloneLuminance)})
            clone ? EnableMenuItem(menu, item) : DisableMenuItem(menu, item);
        clone_selection ? EnableMenuItem(menu, kGenerateCloneSelection) : DisableMenuItem(menu, kGenerateCloneSelection);
    }
    bool inverted = gf_inverted;
    if (ControlRef c = item_control(d, kInvertedBox)) SetControlValue(c, inverted ? 1 : 0);
    begin_modal_dialog(d, 1, 2);
    bool ok = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == 1) {
            ok = true;
            break;
        }
        // A hit of zero or less also closes the dialog, as Cancel does.
        if (hit == 2 || hit <= 0) break;
        if (hit == kPropertyPopup && popup && fx.popup_respond) {
            fx.popup_respond(popup);
        } else if (hit == kInvertedBox) {
            inverted = !inverted;
            if (ControlRef c = item_control(d, kInvertedBox)) SetControlValue(c, inverted ? 1 : 0);
        }
    }
    // Has to come before DisposeDialog, since it is given the dialog.
    if (fx.popup_terminate) fx.popup_terminate(d);
    DisposeDialog(d);
    modal_menu_state(false);
    if (ok) {
        gf_using = value;
        gf_inverted = inverted;
    } else {
        // Cancel writes back the values read at the start.
        gf_using = kept_using;
        gf_inverted = kept_inverted;
    }
    return ok;
}
