/*
 * Connects the impasto, liquid-ink and dryout controls to the current brush definition, bdef, and
 * copies a variant's media settings into the global_ values. A choice in a pop-up or radio group
 * goes through its setter, which writes bdef, lets the engine and the dependent controls follow,
 * and records a script parameter. Script playback reaches the same bdef fields through
 * short_member, whose play function stores the value, refreshes the control and records it again.
 * The update_ loaders run from bdef to the globals and record nothing.
 */
#include "brushes/controls/MediaControls.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brushes/controls/BrushControls.h"
#include "brushes/controls/ControlRefresh.h"
#include "brushes/controls/MemberScripts.h"
#include "brushes/controls/MethodPopups.h"
#include "brushes/controls/ResetInterface.h"
#include "brushes/controls/WindDirection.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/library/CurrentBrush.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

// A parameter number identifies a value in a script, a category the palette control to refresh.
// The two numberings are separate: draw-to is parameter 119 but category 216.
constexpr short kDepthMethodParameter = 120, kDrawToParameter = 119, kLiquidInkParameter = 133;
constexpr short kDepthMethodCategory = 215, kDrawToCategory = 216, kLiquidInkCategory = 52;
// The pop-ups' own menus: 100 and up are the menu bar's, taken as the bar is built.
constexpr short kDepthMethodMenu = 3208, kDrawToMenu = 3207, kLiquidInkLabel = 487;
constexpr UInt16 kDrawColor = 1, kDrawDepth = 2;
constexpr UInt32 kSaveRestoreMouseParams = 0x40;

// The method's procedures are chosen again once the engine is there.
void choose_pen_procedures() {
    // Both the engine's brush definition and its main buffer must exist; until then a choice
    // changes bdef only.
    if (glbLumivar.bdef && glbLumivar.main_buffer) set_pen_type();
}

Fixed T(float f) { return control_from_float(f); }

}  // namespace

// ---- impasto pop-ups

short depth_method_valueproc() { return short(bdef.z_drawing_type - 1); }

void depth_method_changeproc(short item) {
    bdef.z_drawing_type = SInt16(item + 1);
    choose_pen_procedures();
    // The one-based type is recorded, so item 0 travels as 1. Playback stores that number as it
    // is, without adding one again.
    rec_short_parameter_change(kDepthMethodParameter, bdef.z_drawing_type);
}

bool proc_depth_method_popup(short mode, session_channel* c, token_header*, char** text, bool) {
    return short_member(
        mode, c, text, "impasto_depth_method", kDepthMethodParameter, proc_depth_method_popup, MemberForm::Popup,
        [](short v) {
            // Played back the type is stored as it came; the procedures follow at the next choice.
            bdef.z_drawing_type = v;
            control_refresh::short_value(kDepthMethodCategory, depth_method_valueproc(), true);
            rec_short_parameter_change(kDepthMethodParameter, v);
        },
        [](long offset) { add_sl_popup(kDepthMethodMenu, offset, 0); });
}

// Turns the mask into a pop-up item: both bits give 2, depth alone 1. Colour alone and neither bit
// both give 0, so an empty mask shows as colour.
short draw_to_valueproc() {
    const UInt16 m = bdef.z_drawing_mask;
    if ((m & kDrawColor) && (m & kDrawDepth)) return 2;
    return (m & kDrawDepth) ? 1 : 0;
}

// Changes just the colour and depth bits and keeps the rest of the mask: with mask 5, item 1 gives
// (5 | 2) & ~1 = 6, so bit 4 survives. An item outside 0 to 2 leaves the mask alone, yet the
// controls are still refreshed and the mask recorded.
void draw_to_changeproc(short item) {
    UInt16& m = bdef.z_drawing_mask;
    switch (item) {
        case 0: m = UInt16((m | kDrawColor) & ~kDrawDepth); break;
        case 1: m = UInt16((m | kDrawDepth) & ~kDrawColor); break;
        case 2: m = UInt16(m | kDrawColor | kDrawDepth); break;
        default: break;
    }
    choose_pen_procedures();
    // Depth controls need the depth bit; five of them also need a brush that is not digital oil.
    // With mask 3 and a digital oil brush, 162, 163 and 214 are enabled while 215, 217, 218, 219
    // and 220 are disabled.
    const bool depth = (m & kDrawDepth) != 0, oil = bdef.is_digital_oil_brush();
    // Expression depth and its invert, method, invert, negative, depth, smoothing, plow.
    const struct {
        short category;
        bool on;
    } follow[] = {{162, depth}, {163, depth}, {215, depth && !oil}, {217, depth && !oil},
                  {218, depth && !oil}, {214, depth}, {219, depth && !oil}, {220, depth && !oil}};
    for (const auto& f : follow) control_refresh::enable(f.on, f.category, false);
    // The whole mask travels, its invert and negative bits with it.
    rec_short_parameter_change(kDrawToParameter, SInt16(m));
}

bool proc_draw_to_popup(short mode, session_channel* c, token_header*, char** text, bool) {
    return short_member(
        mode, c, text, "impasto_draw_to", kDrawToParameter, proc_draw_to_popup, MemberForm::Popup,
        [](short v) {
            // The script value is the whole mask, not a pop-up item: a played 3 is stored as 3 and
            // shown as item 2. It must be stored before the refresh, because draw_to_valueproc
            // reads it back from bdef.
            bdef.z_drawing_mask = UInt16(v);
            control_refresh::short_value(kDrawToCategory, draw_to_valueproc(), true);
            rec_short_parameter_change(kDrawToParameter, v);
        },
        [](long offset) { add_sl_popup(kDrawToMenu, offset, 0); });
}

// ---- liquid ink

short get_liquid_ink_type_value() { return SInt16(bdef.liquid_ink_type - 1); }

// Takes a zero-based button and stores a one-based type: button 2 becomes type 3. The type is
// stored first because the refresh and the recording both read it back. total_method_update may
// record the method, which then precedes the ink type in the script.
void set_liquid_ink_type(short index) {
    bdef.liquid_ink_type = SInt16(index + 1);
    control_refresh::short_value(kLiquidInkCategory, get_liquid_ink_type_value(), false);
    total_method_update();
    rec_short_parameter_change(kLiquidInkParameter, get_liquid_ink_type_value());
}

bool proc_liquid_ink_type(short mode, session_channel* c, token_header*, char** text, bool) {
    return short_member(
        mode, c, text, "liquid_ink_type", kLiquidInkParameter, proc_liquid_ink_type, MemberForm::Popup,
        [](short v) {
            // Unlike the depth method, this parameter is recorded as the zero-based button, so
            // playback can hand it straight to the setter, which also does the recording. The
            // refresh that follows repeats the setter's with now set to true.
            set_liquid_ink_type(v);
            control_refresh::short_value(kLiquidInkCategory, get_liquid_ink_type_value(), true);
        },
        [](long offset) { add_sl_radio_buttons(kLiquidInkLabel, offset, 4); });
}

// ---- the dryout readout

void resat_taper_report_proc(long value, unsigned char* out, bool) {
    // Undoes the logarithm and writes a Pascal string, a length byte followed by the characters.
    // Value 0 gives exp(0) = 1, printed as " 1.0"; the padding space is skipped, so out receives
    // length 3 and "1.0". Value 65536 stands for 1.0 and shows 2.7. The 64-byte buffer limits the
    // text to 63 characters, so out needs room for 64 bytes at most.
    if (!out) return;
    char text[64];
    std::snprintf(text, sizeof text, "%4.1f", std::exp(double(Fixed(value)) / 65536.0));
    const char* shown = text;
    while (*shown == ' ') ++shown;
    const size_t n = std::min<size_t>(std::strlen(shown), 255);
    out[0] = UInt8(n);
    std::memmove(out + 1, shown, n);
}

// ---- loading a variant's values

void update_water_globals() {
    const BrushDefinition& b = bdef;
    global_wetness = T(b.wetness);
    global_pickup = T(b.pickup);
    global_dry_rate = T(b.dry_rate);
    global_evaporation_threshold = T(b.evaporation_threshold);
    global_diffusion_amount = T(b.diffusion_amount);
    global_capillary_factor = T(b.capillary_factor);
    global_grain_soak_in = T(b.grain_soak_in);
    global_diffuse_direc_amount = T(b.diffuse_direction_amount);
}

void update_digital_water_globals() {
    const Fixed fringe = T(bdef.wet_fringe);
    // Wet paint on screen is shown with the fringe: another fringe shows it anew.
    if (fringe != global_wet_fringe && brush_control_hooks().redraw_document) brush_control_hooks().redraw_document();
    // Other brushes keep the last digital wet brush's settings.
    if (!bdef.is_digital_wet_brush()) return;
    // The whole number moves into the upper half of a 16.16 value: 3 becomes 196608. Going through
    // unsigned types keeps the shift off a signed operand.
    global_post_diffuse = Fixed(UInt32(UInt16(bdef.post_diffuse)) << 16);
    global_wet_fringe = fringe;
}

void update_brush_well_globals() {
    BrushDefinition& b = bdef;
    global_resat = T(b.resat);
    global_bleed = T(b.bleed);
    // A tapering flag above 1 is reset to 0 in the brush definition itself, and before
    // resat_taper_value reads that definition.
    if (b.tapering_resat > 1) b.tapering_resat = 0;
    global_resat_taper = resat_taper_value(b);
}

void update_impasto_globals() {
    global_impasto_depth = T(bdef.depth);
    global_impasto_smoothing = T(bdef.smoothing);
    global_impasto_plow = T(bdef.plow);
}

void update_brushctrl_mouse_globals() {
    const BrushDefinition& b = bdef;
    // A variant without this flag leaves the mouse settings as they are, so they carry over from
    // the brush before.
    if (!(b.dab_flags & kSaveRestoreMouseParams)) return;
    global_mouse_pressure = T(b.mouse_pressure);
    // Tilt is stored as a fraction of a quarter turn and bearing as a fraction of a full turn; the
    // controls hold radians. A tilt of 0.5 becomes about 0.785, a bearing of 0.25 about 1.571.
    global_mouse_tilt = T(b.mouse_tilt * 1.57079f);
    global_mouse_bearing = T(b.mouse_bearing * 6.28318f);
    global_mouse_wheel = T(b.mouse_wheel);
}

void update_airbrush_control_globals() {
    global_spread = T(bdef.spread);
    global_flow = T(bdef.flow);
    global_min_flow = T(bdef.min_flow);
}

void update_liquid_ink_globals() {
    const BrushDefinition& b = bdef;
    global_smoothness = T(b.smoothness);
    global_volume = T(b.volume);
    global_min_volume = T(b.min_volume);
    global_random_volume = T(b.random_volume);
    global_random_size = T(b.random_size);
    global_bristle_fraction = T(b.bristle_fraction);
    global_bristle_random_volume = T(b.bristle_random_volume);
    global_bristle_random_size = T(b.bristle_random_size);
}

// Handlers are appended to the caller's vector, while operations are registered here directly
// under a name string. Those strings do not follow a renamed function by themselves.
void install_media_controls(std::vector<script_handler>& handlers) {
    handlers.push_back(&proc_depth_method_popup);
    handlers.push_back(&proc_draw_to_popup);
    handlers.push_back(&proc_liquid_ink_type);
    handlers.push_back(&proc_wind_direction_change);
    add_brush_control_operation("wind_direction_update_proc", wind_direction_update_proc);
    add_brush_control_operation("rec_wind_direction_change", rec_wind_direction_change);
    add_brush_control_operation("reset_interface", reset_interface);
    add_brush_control_operation("get_brush_area", get_brush_area);
    add_brush_control_operation("brush_is_subtractive", brush_is_subtractive);
    add_brush_control_operation("setup_brush_buildup_cover_flags", setup_brush_buildup_cover_flags);
    add_brush_control_operation("depth_method_valueproc", depth_method_valueproc);
    add_brush_control_operation("depth_method_changeproc", depth_method_changeproc);
    add_brush_control_operation("draw_to_valueproc", draw_to_valueproc);
    add_brush_control_operation("draw_to_changeproc", draw_to_changeproc);
    add_brush_control_operation("get_liquid_ink_type_value", get_liquid_ink_type_value);
    add_brush_control_operation("set_liquid_ink_type", set_liquid_ink_type);
    add_brush_control_operation("resat_taper_report_proc", resat_taper_report_proc);
}
