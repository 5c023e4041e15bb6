/*
 * Builds the service tables through which three effects reach the dialogs, the brush engine, undo
 * and the screen, and registers each effect's operation by name. The two dialog functions load a
 * settings record into a modal dialog and report true once OK has been accepted. Place Elements
 * and Auto Clone share the same steps for readying the drawing buffer and for opening and closing
 * the undo record. The tables mostly hold small lambdas that read the program's globals at the
 * moment of the call, so they follow the current brush, clone source and nozzle.
 * install_element_effects_host ties it all together.
 */
#include "app/hosts/ElementEffectsHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "LumivarRIPLib/Source/IRIP.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/NumericFields.h"
#include "app/hosts/StrokeHost.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/DabOutput.h"
#include "brushes/engine/ImageHoseState.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/WindowMenu.h"
#include "document/DocumentServices.h"
#include "document/undo/UndoStore.h"
#include "document/view/DrawPicture.h"
#include "effects/elements/AutoClone.h"
#include "effects/elements/DropShadow.h"
#include "effects/elements/ElementStrings.h"
#include "effects/elements/PlaceElements.h"
#include "effects/frame/EffectFrame.h"
#include "fileio/nozzles/NozzleFiles.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/system/Sound.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/PluginFloater.h"
#include "tools/brush/BrushTool.h"
#include "tools/clone/ClonePoints.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokeTokens.h"
#include "window/document/EditArea.h"

// The steps run in this order: if the targets cannot be set, the pen procedures stay as they were,
// and the buffers are tested last, once the variant's procedures are chosen.
bool ready_drawing_buffer_for_dabs() {
    if (!set_drawing_buffer()) return false;
    Vexlo::Lumivar::Tools::choose_pen_procedures();
    return test_brush_buffers_allocated();
}

namespace {

// The painting record of dabs closed as a stroke's end closes it.
void end_painting_undo() {
    done_with_undo();
    // Cleared once the record is closed, so that later code cannot take the finished record for
    // one still open.
    main_drawing_undo = nullptr;
}

constexpr double kPi = 3.141592653589793;

// An item that is missing or is not a control reads as off.
bool checked(DialogRef d, short item) {
    ControlRef c = nullptr;
    return GetDialogItemAsControl(d, item, &c) == noErr && c && GetControlValue(c) != 0;
}
// An item that cannot be fetched as a control is passed over silently.
void set_checked(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

// Items: 3 and 4 the offsets, 5 the opacity in percent, 6 the radius, 7 the angle in degrees, 8
// the thinness in percent, 9 Collapse; the labels pass the typing on to their fields.
enum : short { kShadowDialog = 16283, kDx = 3, kDy, kOpacity, kRadius, kAngle, kThinness, kCollapse };

// Each value is kept as soon as it is read; the first refused one keeps the dialog open.
bool read_shadow_fields(DialogRef d, DropShadowSettings* s) {
    // The numeric readers get 1 and 0 as bounds here, a minimum above the maximum; the ranges that
    // matter are tested below, each with its own alert.
    short v = 0;
    if (!GetShortIText(d, kDx, &v, 1, 0)) return false;
    s->dx = v;
    if (!GetShortIText(d, kDy, &v, 1, 0)) return false;
    s->dy = v;
    long percent = 0;
    if (!GetLongIText(d, kOpacity, &percent, 1, 0)) return false;
    // The comma operator shows the alert first and then makes false the returned value.
    if (percent < 0 || percent > 100) return stop_alert(kElementStrings, kShadowOpacityAlert, nullptr), false;
    // Opacity is held as 0 to 65535, and the added 50 rounds the division: 50 percent gives
    // 3276800 / 100 = 32768, and 100 percent gives exactly 65535.
    s->opacity = UInt16((percent * 65535 + 50) / 100);
    double r = 0;
    if (!GetDoubleIText(d, kRadius, &r, 1, 0, true)) return false;
    s->radius = float(r);
    if (r < 0 || r > kMostShadowRadius) return stop_alert(kElementStrings, kShadowRadiusAlert, nullptr), false;
    double degrees = 0;
    if (!GetDoubleIText(d, kAngle, &degrees, 1, 0, true)) return false;
    // The dialog works in degrees and the settings in radians: 180 typed is stored as pi. Line for
    // line, drop_shadow_dialog does the reverse when it fills the field.
    s->angle = float(degrees * kPi / 180);
    if (!GetLongIText(d, kThinness, &percent, 1, 0)) return false;
    // Zero is refused here, unlike for the opacity, so the stored thinness runs from 0.01 to 1.
    if (percent < 1 || percent > 100) return stop_alert(kElementStrings, kShadowThinnessAlert, nullptr), false;
    s->thinness = float(percent) / 100.0f;
    s->collapse = checked(d, kCollapse);
    return true;
}

// Fills the fields from the settings, then loops until Cancel or until read_shadow_fields accepts
// every field. A refused OK matches none of the later tests, so the loop simply waits for the next
// hit.
bool drop_shadow_dialog(DropShadowSettings* s) {
    DialogRef d = GetNewDialog(kShadowDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) {
        stop_alert(1, 217, nullptr);
        return false;
    }
    CenterWindow(GetDialogWindow(d));
    PutShortIText(d, kDx, s->dx);
    PutShortIText(d, kDy, s->dy);
    // The inverse of the conversion in read_shadow_fields, rounded by half the divisor so that a
    // percentage survives the round trip: 32768 gives 3309567 / 65535 = 50.
    PutLongIText(d, kOpacity, (long(s->opacity) * 100 + 32767) / 65535);
    PutDoubleIText(d, kRadius, s->radius);
    PutDoubleIText(d, kAngle, double(s->angle) * 180 / kPi);
    // Rounded rather than cut off, because a float such as 0.29 is stored slightly low and would
    // otherwise show as 28.
    PutLongIText(d, kThinness, long(std::floor(double(s->thinness) * 100 + 0.5)));
    set_checked(d, kCollapse, s->collapse);
    SelectDialogItemText(d, kDx, 0, 32767);
    begin_modal_dialog(d, 1, 2);
    // A label's click puts the typing in its field.
    static const short kLabelField[] = {kDx, kDy, kDx, kDy, kRadius, kRadius, kAngle, kThinness, kOpacity,
                                        kAngle, kThinness, kOpacity};
    bool ok = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == 2) break;
        if (hit == 1 && read_shadow_fields(d, s)) {
            ok = true;
            break;
        }
        // The Dialog Manager only reports a click on a check box; its value has to be flipped
        // here.
        if (hit == kCollapse) set_checked(d, kCollapse, !checked(d, kCollapse));
        // Labels are numbered from item 10 in the order of the table, so item 16 is entry 6 and
        // selects the angle. The bound comes from the table's size and follows it when entries are
        // added.
        if (hit >= 10 && hit < 10 + short(sizeof kLabelField / sizeof kLabelField[0]))
            SelectDialogItemText(d, kLabelField[hit - 10], 0, 32767);
    }
    end_modal_dialog(d);
    return ok;
}

// Place Elements: items 3 the iterations, 4 Display, 5 Cull, 7 to 11 the sliders of the points,
// the sub-sphere size, the window oversizing, the ambient amount and the delay, 12 to 14 the
// levels.
enum : short { kPlaceDialog = 16284, kIterations = 3, kDisplay, kCull, kPoints = 7, kFraction, kOversizing, kAmbient,
               kDelay, kOneLevel };
enum : short { kPointsLabel = 145, kFractionLabel, kOversizingLabel, kAmbientLabel, kDelayLabel };

// Makes the three items act as radio buttons: for levels from 1 to 3 exactly one is on.
void set_levels(DialogRef d, short levels) {
    for (short i = 0; i < 3; ++i) set_checked(d, short(kOneLevel + i), levels == i + 1);
}

// One in 16.16 fixed point: the whole part sits in the upper 16 bits, the fraction in the lower
// 16.
constexpr SInt32 kOne = 0x10000;

// The sliders' values (16.16) while the dialog is up.
struct PlaceSliders {
    SInt32 points = 0, fraction = 0, oversizing = 0, ambient = 0, delay = 0;
};

// Rounds to the nearest 1/65536, so 0.25 becomes 16384; floor with the added half also treats
// negative values evenly.
SInt32 fixed_of(float v) { return SInt32(std::floor(double(v) * 65536.0 + 0.5)); }
// Rounds to the nearest whole number, halves upwards: 4.5 is 0x48000, and adding 0x8000 gives
// 0x50000, which is 5.
short whole_of(SInt32 v) { return short((v + 0x8000) >> 16); }

// Works on copies, the sliders' values in v and the level in a local, and writes to the settings
// only on an accepted OK, so Cancel leaves them untouched.
bool place_elements_dialog(PlaceElementsSettings* s) {
    DialogRef d = GetNewDialog(kPlaceDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) {
        stop_alert(1, 217, nullptr);
        return false;
    }
    CenterWindow(GetDialogWindow(d));
    PlaceSliders v;
    // Stored settings are clamped to the same limits as the slider rows below, so each slider
    // starts within its range; 120 points would open as 100. Widening to SInt32 comes before the
    // multiplication because the product does not fit a short.
    v.points = SInt32(std::clamp<short>(s->points, 4, 100)) * kOne;
    v.fraction = std::clamp(fixed_of(s->radius_fraction), 0, 2 * kOne);
    v.oversizing = std::clamp(fixed_of(s->oversizing), 2 * kOne, 10 * kOne);
    v.ambient = std::clamp(fixed_of(s->ambient), 0, kOne);
    v.delay = SInt32(std::clamp<short>(s->delay, 1, 10)) * kOne;
    // Each row points into v, which therefore has to outlive the sliders. The limits repeat those
    // of the clamps above and must be changed together with them.
    EffectSliderRow rows[5] = {
        {kPoints, kPointsLabel, 4 * kOne, 100 * kOne, kOne, &v.points},
        {kFraction, kFractionLabel, 0, 2 * kOne, kOne / 100, &v.fraction},
        {kOversizing, kOversizingLabel, 2 * kOne, 10 * kOne, kOne / 10, &v.oversizing},
        {kAmbient, kAmbientLabel, 0, kOne, kOne / 100, &v.ambient},
        {kDelay, kDelayLabel, kOne, 10 * kOne, kOne, &v.delay},
    };
    // The counts read out as whole numbers, the oversizing with one decimal.
    rows[0].decimals = rows[4].decimals = 0;
    rows[2].decimals = 1;
    // A failure part way still disposes of the rows before the dialog, and the caller sees the
    // same false as for Cancel.
    if (!effect_make_sliders(d, rows, 5)) {
        effect_dispose_sliders(rows, 5);
        DisposeDialog(d);
        return false;
    }
    PutShortIText(d, kIterations, s->iterations);
    set_checked(d, kDisplay, s->display);
    set_checked(d, kCull, s->cull);
    short levels = std::clamp<short>(s->levels, 1, 3);
    set_levels(d, levels);
    SelectDialogItemText(d, kIterations, 0, 32767);
    begin_modal_dialog(d, 1, 2);
    bool ok = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == 2) break;
        short iterations = 0;
        // Nothing is stored until the iterations read within their range.
        if (hit == 1 && GetShortIText(d, kIterations, &iterations, 0, 1000)) {
            s->iterations = iterations;
            s->points = whole_of(v.points);
            s->radius_fraction = float(v.fraction / 65536.0);
            s->oversizing = float(v.oversizing / 65536.0);
            s->ambient = float(v.ambient / 65536.0);
            s->delay = whole_of(v.delay);
            s->levels = levels;
            s->display = checked(d, kDisplay);
            s->cull = checked(d, kCull);
            ok = true;
            break;
        }
        if (hit == kDisplay || hit == kCull) set_checked(d, hit, !checked(d, hit));
        // The chosen level lives in the local variable, not in the controls: item 13 sets it to 2
        // and redraws all three buttons.
        if (hit >= kOneLevel && hit < kOneLevel + 3) set_levels(d, levels = short(hit - kOneLevel + 1));
        if (hit == 6) SelectDialogItemText(d, kIterations, 0, 32767);
        // Relies on the five slider items being numbered consecutively from kPoints to kDelay.
        if (hit >= kPoints && hit <= kDelay) effect_slider_item(d, rows, 5, hit);
    }
    // The sliders go first, while their dialog still exists, as on the failure path above.
    effect_dispose_sliders(rows, 5);
    end_modal_dialog(d);
    return ok;
}

// The spreading points as small inverted squares over the document window, shown at once (a
// second call with the same points takes them away).
void show_element_points(canvas* doc, const std::vector<Point>& at) {
    // The edit area is needed to turn picture points into window points, so without it nothing is
    // drawn.
    if (!doc || !doc->window || !doc->GetEditArea()) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(doc->window);
    for (const Point& p : at) {
        Point w{0, 0};
        doc->GetEditArea()->picture_point_to_window_point(&p, &w);
        // A Rect's bottom and right edges are exclusive, so this covers 3 by 3 pixels centred on
        // the point. Inverting makes a second pass restore the pixels, but it also means a point
        // listed twice cancels itself out.
        const Rect square{short(w.v - 1), short(w.h - 1), short(w.v + 2), short(w.h + 2)};
        InvertRect(&square);
    }
    GrafPtr port = GetWindowPort(doc->window);
    // In a buffered port the squares would otherwise wait for a later flush instead of appearing
    // now.
    if (QDIsPortBuffered(port)) QDFlushPortBuffer(port, nullptr);
    if (saved) SetPort(saved);
}

// Auto Clone paints through the stroke tools' drawing buffer with the current variant.
AutoCloneServices make_auto_clone_services() {
    AutoCloneServices a;
    // As a stroke does: a recording that paints a dynamic layer directly has its plug-in locked.
    a.lock_dynamic_layer = [](cruiser* c) {
        // The result tells the caller whether a lock was taken by this call.
        if (!Vexlo::Lumivar::Tools::plugin_floater_locked) return false;
        pf_lock(c);
        return true;
    };
    // Copied when the table is built, so a later change to the stroke services does not reach Auto
    // Clone.
    a.release_dynamic_layer = stroke_check_host_services().release_layer;
    // A fresh snapshot of the current variant on each call.
    a.brush = [] {
        AutoCloneBrush b;
        b.computed = bdef.is_computed_brush();
        b.wet = bdef.wet != 0;
        b.clone_sample = bdef.clone_sample != 0;
        b.clone_type = bdef.clone_type;
        b.stroke_type = bdef.stroke_type;
        b.method = bdef.pen_type;
        return b;
    };
    a.set_drawing_buffer = ready_drawing_buffer_for_dabs;
    a.drawing_picture = [] { return main_drawing_picture; };
    a.start_undo = start_undo_for_painting;
    a.end_undo = end_painting_undo;
    a.clone_source = [] { return clone_source; };
    a.clone_awaiting = [] { return clone_awaiting > 0; };
    a.clear_awaiting = [] { clone_awaiting = 0; };
    a.zero_clone_offsets = [] { clone_delta_h = clone_delta_v = master_clone_delta_h = master_clone_delta_v = 0; };
    a.master_offsets = [](SInt16* h, SInt16* v) { *h = master_clone_delta_h, *v = master_clone_delta_v; };
    a.nozzle_loaded = [] { return structured_clone_source != nullptr; };
    a.ask_for_nozzle = [] {
        if (caution_cancel_alert(136) != 1) return false;
        structured_clone_open();
        // The pointer is tested after the open because agreeing to the alert does not by itself
        // mean that a nozzle was loaded.
        return structured_clone_source != nullptr;
    };
    a.mouse_down = [] {
        EventRecord e;
        // EventAvail leaves the click in the queue; the flush then removes it, along with waiting
        // mouse-ups and key-downs, so that it does not act on something else afterwards.
        if (!EventAvail(mDownMask, &e)) return false;
        FlushEvents(mDownMask | mUpMask | keyDownMask, 0);
        return true;
    };
    a.ticks = TickCount;
    a.redraw = [](canvas* doc, const Rect& r) {
        Rect at = r;
        picture* target = main_drawing_picture;
        // The target is passed as null when the document itself is being painted, and as the
        // separate picture otherwise. The area is invalidated before it is drawn.
        if (document_services().inval_back)
            document_services().inval_back(doc, target == doc ? nullptr : target, &at, false, true);
        Lumivar_draw_picture(doc, &at, nullptr);
    };
    a.beep = [] { SysBeep(1); };
    a.busy = [](bool on) {
        if (document_services().set_cursor) document_services().set_cursor(on ? 4 : -1);
        modal_menu_state(on);
    };
    a.tile_memory = [] {
        IRIP* rip = RIP_instance();
        // Without a RIP instance the figure falls back to 4 GB, 1 shifted left by 32.
        return rip ? UInt64(rip->GetTotalMemForApp()) : UInt64(1) << 32;
    };
    a.dab_max_rect = [](Rect* out) {
        // The item size counts only while a nozzle is loaded; otherwise zeros are passed.
        dab_max_rect(out, structured_clone_source ? structured_clone_item_width : 0,
                     structured_clone_source ? structured_clone_item_height : 0);
    };
    return a;
}

}  // namespace

void install_element_effects_host() {
    // The tables are static because the installers are handed their addresses; each is built once,
    // on the first call. For each effect the services go in before the effect and its operation.
    static const PlaceElementsServices place = [] {
        PlaceElementsServices p;
        p.dialog = place_elements_dialog;
        p.set_drawing_buffer = ready_drawing_buffer_for_dabs;
        p.start_undo = start_undo_for_painting;
        p.end_undo = end_painting_undo;
        p.ticks = TickCount;
        p.show_points = show_element_points;
        // A tick is a sixtieth of a second, so 6 ticks sleep 100 ms; integer division turns 1 tick
        // into 16 ms.
        p.pause = [](SInt16 ticks) { std::this_thread::sleep_for(std::chrono::milliseconds(ticks * 1000 / 60)); };
        return p;
    }();
    install_place_elements_services(&place);
    install_place_elements();
    install_operation("place_elements", place_elements);
    static const AutoCloneServices clone = make_auto_clone_services();
    install_auto_clone_services(&clone);
    install_auto_clone();
    install_operation("do_auto_clone", do_auto_clone);
    static const DropShadowServices shadow{drop_shadow_dialog};
    install_drop_shadow_services(&shadow);
    install_drop_shadow();
    install_operation("do_create_drop_shadow", do_create_drop_shadow);
}
