/*
 * Handles colour variability, cloning options and the align-to-path switch. A slider setting
 * exists twice, as a Fixed global that the slider works on and as a field of bdef, and the
 * functions here keep the two in agreement. When a slider is moved its global is the source and is
 * copied into bdef; when a value is passed in, both are written. The plain setters mostly do not
 * record, so script handlers add the recording themselves, while the respond functions and most of
 * the change functions for check boxes record on their own.
 */
#include "brushes/controls/ColorVariability.h"

#include <cstring>

#include "brushes/computed/CBrush.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/controls/ControlRefresh.h"
#include "brushes/controls/MemberScripts.h"
#include "brushes/controls/MethodPopups.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/output/Jitter.h"
#include "brushes/library/CurrentBrush.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/tokens/ScriptTokens.h"

// Belongs to the session rather than to a variant: it is not kept in bdef, and can_align_to_path
// clears it when alignment is impossible.
bool bAlignToPath = false;

namespace {

const BrushControlHooks& hooks() { return brush_control_hooks(); }

void refresh_fixed(short category, long value, bool now) { control_refresh::fixed(category, value, now); }
void refresh_short(short category, short value, bool now) { control_refresh::short_value(category, value, now); }
void refresh_bool(short category, bool value, bool now) { control_refresh::boolean(category, value, now); }
void enable(bool on, short category) { control_refresh::enable(on, category, false); }
void squares(bool primary, bool now) {
    if (hooks().color_squares_update) hooks().color_squares_update(primary, now);
}
// Without the hook the answer is false, so everything that depends on the brushing tool then shows
// as off.
bool brushing() { return hooks().brushing_tool && hooks().brushing_tool(); }
// Strings here carry their length in the first byte. Setting it to 0 beforehand gives callers an
// empty string when there is no hook, which they detect by testing that byte.
void index_string(short list, short item, unsigned char* out) {
    out[0] = 0;
    if (hooks().index_string) hooks().index_string(list, item, out);
}

// The engine's colour procedures follow the variability, once the engine is there.
void store_level_procs() {
    if (glbLumivar.bdef && glbLumivar.colormodifyproc) set_standard_store_level_procs();
}
// Callers write bdef before this, so that the brush object is set up from the new values. Brushes
// that are not computed are left alone.
void set_up_when_computed() {
    if (!bdef.is_computed_brush()) return;
    CBrushGlobals* g = glbLumivar.fBrushGlobals ? *glbLumivar.fBrushGlobals : nullptr;
    if (g && g->current) g->current->SetUp();
}

constexpr short kTypeCategory = 111, kTypeParameter = 108;
constexpr short kRandomCloneCategory = 100, kRandomCloneParameter = 46;
constexpr UInt32 kRandomCloneLookup = 0x10;
constexpr short kCloneColorCategory = 326, kCloneColorParameter = 18, kCloneColorToggle = 391;
constexpr short kCurrentColorCategory = 136, kBackgroundColorCategory = 4;
constexpr short kAlignToPathCategory = 396;
constexpr short kClonerCategory = 5;

// The three variability sliders: hue (or red), saturation (or green), value (or blue).
struct Variability {
    // A pointer to member, so that one set of functions can serve all three fields through
    // bdef.*field.
    float BrushDefinition::*field;
    Fixed* value;
    short category, parameter;
    // Help-tag words: list and item for HSV, then for RGB.
    short hsv_list, hsv_item, rgb_item;
};
// The order hue, saturation, value is relied on: the setters below pick rows by index, and retitle
// adds the row number to a string number. The parameter numbers 35, 36 and 34 are written again in
// the script handlers and have to match.
const Variability kVariability[3] = {
    {&BrushDefinition::h_jitter, &global_h_jitter, 149, 35, 13, 5, 313},
    {&BrushDefinition::s_jitter, &global_s_jitter, 150, 36, 2, 79, 314},
    {&BrushDefinition::v_jitter, &global_v_jitter, 151, 34, 2, 80, 315},
};

// Stores a value that comes from outside: the float goes to the variant and the Fixed form to the
// slider's global. Nothing is recorded and the colour squares are not updated; variability_play
// adds both.
void variability_set(const Variability& v, long value) {
    bdef.*v.field = float_from_control(Fixed(value));
    *v.value = Fixed(value);
    set_up_when_computed();
    refresh_fixed(v.category, *v.value, false);
    store_level_procs();
}
// Here the global already holds the slider's new value, so the copy runs from the global to bdef.
// This is the user's own change, hence the immediate refresh, the update of the squares and the
// recording.
void variability_respond(const Variability& v) {
    bdef.*v.field = float_from_control(*v.value);
    set_up_when_computed();
    refresh_fixed(v.category, *v.value, true);
    squares(true, true);
    rec_long_parameter_change(v.parameter, *v.value);
    store_level_procs();
}
// Playback has no slider movement behind it, so it stores through variability_set and then asks
// for both colour squares, with now = false.
void variability_play(const Variability& v, long value) {
    variability_set(v, value);
    squares(false, false);
    squares(true, false);
    rec_long_parameter_change(v.parameter, value);
}

// Gives the three sliders the names and help tags of their colour model, HSV for type 0 and RGB
// otherwise. set_color_variability_type calls it only for types 0 and 1.
void retitle(short type) {
    constexpr short kTitles = 400, kTips = 24, kTipWord = 21;
    for (int i = 0; i < 3; ++i) {
        const Variability& v = kVariability[i];
        unsigned char title[256], word[256], tail[256], tip[256];
        // Titles 126 to 128 serve type 0 and 129 to 131 type 1, so the second slider in RGB takes
        // 129 + 1 = 130.
        index_string(kTitles, short((type == 0 ? 126 : 129) + i), title);
        // An empty title means the string was not found or there is no hook; the slider then keeps
        // the title it has.
        if (title[0] && hooks().set_slider_title) hooks().set_slider_title(v.category, title);
        // The HSV words are spread over different lists, so each row names its own, while the RGB
        // words all come from the list that also holds the tail.
        if (type == 0)
            index_string(v.hsv_list, v.hsv_item, word);
        else
            index_string(kTips, v.rgb_item, word);
        index_string(kTips, kTipWord, tail);
        // The word, a blank, the tail: at most 255 bytes.
        tip[0] = 0;
        // The middle part is a string of length 1 holding a blank, in the same length-first form
        // as the other two, so one loop can append all three.
        for (const unsigned char* part : {static_cast<const unsigned char*>(word), reinterpret_cast<const unsigned char*>("\x01 "),
                                          static_cast<const unsigned char*>(tail)}) {
            // Cuts a part to the room that is left: with 250 bytes in place and a part of 10, 260
            // exceeds 255 and only 5 are copied. This keeps the copy inside the 256-byte buffer
            // and the length within its one byte.
            const int n = part[0] + tip[0] > 255 ? 255 - tip[0] : part[0];
            std::memcpy(tip + 1 + tip[0], part + 1, size_t(n));
            tip[0] = UInt8(tip[0] + n);
        }
        // Tests the word, not the tip, because the tip is never empty: the blank is always in it.
        if (word[0] && hooks().set_slider_tip) hooks().set_slider_tip(v.category, tip);
    }
}

// While clone colour is on and a brushing tool is active, the current and background colour
// controls are greyed. With another tool they stay enabled even if the variant has clone colour
// set, and the toggle shows as off.
void clone_colour_controls() {
    const bool painting = bdef.clone_sample && brushing();
    enable(!painting, kCurrentColorCategory);
    enable(!painting, kBackgroundColorCategory);
    refresh_bool(kCloneColorToggle, painting, false);
}

// The clone jitter sliders keep whole pixels and ticks in the variant.
struct CloneJitter {
    // The variant keeps a 16-bit whole number while the global keeps the Fixed value, so a
    // fraction can exist in the global only.
    SInt16 BrushDefinition::*field;
    Fixed* value;
    short category, parameter;
};
const CloneJitter kCloneLocation{&BrushDefinition::clone_jitter_amount, &global_cja, 98, 14};
const CloneJitter kCloneTime{&BrushDefinition::clone_jitter_time_threshold, &global_cjtt, 101, 15};

// The global is written first and the field is derived from it, so both come from the same Fixed
// value. Nothing is recorded.
void jitter_set(const CloneJitter& j, long value) {
    *j.value = Fixed(value);
    bdef.*j.field = short_from_control(*j.value);
    refresh_short(j.category, bdef.*j.field, false);
}
// Follows the slider: brings its global into bdef and shows the number at once, leaving the
// recording to jitter_respond.
void jitter_change(const CloneJitter& j) {
    bdef.*j.field = short_from_control(*j.value);
    refresh_short(j.category, bdef.*j.field, true);
}
// Does not store the field itself but relies on jitter_change having done so for the same global.
// What is recorded is the Fixed value, not the whole number kept in the variant.
void jitter_respond(const CloneJitter& j) {
    rec_long_parameter_change(j.parameter, *j.value);
    refresh_short(j.category, bdef.*j.field, false);
}

// Connects a slider with the global it works on. A null slider or a missing hook is ignored.
void point(slider* s, Fixed* value) {
    if (s && hooks().point_slider) hooks().point_slider(s, value);
}

}  // namespace

void set_cvar_h(long v) { variability_set(kVariability[0], v); }
void set_cvar_s(long v) { variability_set(kVariability[1], v); }
void set_cvar_v(long v) { variability_set(kVariability[2], v); }
void cvar_h_respond() { variability_respond(kVariability[0]); }
void cvar_s_respond() { variability_respond(kVariability[1]); }
void cvar_v_respond() { variability_respond(kVariability[2]); }

// Writes the type to bdef first, so that the level procedures and the brush setup at the end work
// from the new one. It records the change itself, so its script handler does not.
void set_color_variability_type(short type) {
    bdef.color_variability_type = type;
    refresh_short(kTypeCategory, type, false);
    // The three sliders have a meaning only for types 0 and 1, and not for stroke type 3. In other
    // cases they are greyed and keep their last titles, since retitle is skipped.
    const bool usable = (type == 0 || type == 1) && bdef.stroke_type != 3;
    for (const Variability& v : kVariability) enable(usable, v.category);
    if (usable) retitle(type);
    rec_short_parameter_change(kTypeParameter, type);
    store_level_procs();
    squares(true, true);
    set_up_when_computed();
}

// The silent form, used by playback, whose handler records afterwards. The other bits of
// behavior_flags must survive, so only this one is set or cleared.
void set_random_cloning_check(short on) {
    if (on)
        bdef.behavior_flags |= kRandomCloneLookup;
    else
        bdef.behavior_flags &= ~kRandomCloneLookup;
    refresh_short(kRandomCloneCategory, on, false);
}
// The form for a click on the check box: it records 1 or 0 and shows the state read back from the
// flag. The first argument is ignored.
void random_clone_changeproc(short, bool on) {
    if (on)
        bdef.behavior_flags |= kRandomCloneLookup;
    else
        bdef.behavior_flags &= ~kRandomCloneLookup;
    rec_short_parameter_change(kRandomCloneParameter, on ? 1 : 0);
    refresh_bool(kRandomCloneCategory, (bdef.behavior_flags & kRandomCloneLookup) != 0, false);
}

// Any value other than 0 is stored as true, so the control is given the normalised state and not
// the number passed in.
void set_clone_sample(short on) {
    bdef.clone_sample = on != 0;
    refresh_short(kCloneColorCategory, bdef.clone_sample, false);
    clone_colour_controls();
}
// Inverts the stored state instead of taking a new one, so calling it twice restores the variant
// but makes two records.
void toggle_use_clone_color() {
    bdef.clone_sample = !bdef.clone_sample;
    rec_short_parameter_change(kCloneColorParameter, bdef.clone_sample);
    refresh_short(kCloneColorCategory, bdef.clone_sample, false);
    clone_colour_controls();
    // The clone controls stay enabled for a cloner method even with clone colour off; for any
    // other method they follow the switch just changed.
    control_refresh::enable_group(kGroupClone, get_methods_category() == kClonerCategory || bdef.clone_sample, false);
}

void set_cja(long v) { jitter_set(kCloneLocation, v); }
void set_cjtt(long v) { jitter_set(kCloneTime, v); }
void clone_loc_changeproc() { jitter_change(kCloneLocation); }
void clone_loc_respond_proc() { jitter_respond(kCloneLocation); }
void clone_time_changeproc() { jitter_change(kCloneTime); }
void clone_time_respond_proc() { jitter_respond(kCloneTime); }

// The switch is inverted even when no brushing tool is active, but the control shows it as on only
// with one. The shown state can therefore differ from get_toggle_to_path.
void toggle_align_to_path() {
    bAlignToPath = !bAlignToPath;
    refresh_bool(kAlignToPathCategory, bAlignToPath && brushing(), false);
}
// More than a query: when alignment is not possible it also turns the switch off and refreshes the
// control, so asking can change state. A missing has_shape_layer hook counts as no shape layer,
// while a missing draw_style hook counts as style 0 and does not stand in the way.
bool can_align_to_path() {
    const bool can = hooks().has_shape_layer && hooks().has_shape_layer() &&
                     (!hooks().draw_style || hooks().draw_style() == 0);
    if (!can) {
        bAlignToPath = false;
        refresh_bool(kAlignToPathCategory, false, false);
    }
    return can;
}
bool get_toggle_to_path() { return bAlignToPath; }

// ---- script handlers

namespace {

void slider_elements(short list, long at) { add_sl_slider_fixed(list, at, 0, 0x8000, 328, 0); }

// The parameter number has to equal the one in the matching kVariability row, since
// variability_play and variability_respond record under that one.
bool proc_h_jitter(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "hue_variability_slider", 35, proc_h_jitter, 1,
                       [](long v) { variability_play(kVariability[0], v); }, [](long at) { slider_elements(67, at); });
}
bool proc_s_jitter(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "saturation_variability_slider", 36, proc_s_jitter, 1,
                       [](long v) { variability_play(kVariability[1], v); }, [](long at) { slider_elements(68, at); });
}
bool proc_v_jitter(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "value_variability_slider", 34, proc_v_jitter, 1,
                       [](long v) { variability_play(kVariability[2], v); }, [](long at) { slider_elements(69, at); });
}
bool proc_color_variability_type(short mode, session_channel* c, token_header*, char** text, bool) {
    return short_member(mode, c, text, "color_variability_type", kTypeParameter, proc_color_variability_type,
                        MemberForm::Popup, [](short v) { set_color_variability_type(v); },
                        [](long at) { add_sl_radio_buttons(45, at, 4); });
}
bool proc_random_cloning_check_box(short mode, session_channel* c, token_header*, char** text, bool) {
    return short_member(mode, c, text, "random_cloning", kRandomCloneParameter, proc_random_cloning_check_box,
                        MemberForm::CheckBox,
                        [](short v) {
                            // The setter is the one that does not record, so the recording follows
                            // here. Calling random_clone_changeproc as well would record twice.
                            set_random_cloning_check(v);
                            rec_short_parameter_change(kRandomCloneParameter, v);
                        },
                        [](long at) { add_sl_check_box(66, at); });
}
bool proc_clone_sample_check_box(short mode, session_channel* c, token_header*, char** text, bool) {
    return short_member(mode, c, text, "use_clone_color", kCloneColorParameter, proc_clone_sample_check_box,
                        MemberForm::CheckBox,
                        [](short v) {
                            // Uses the setter rather than the toggle, because a script states the
                            // wanted value and must give the same result whatever the variant held
                            // before.
                            set_clone_sample(v);
                            rec_short_parameter_change(kCloneColorParameter, v);
                        },
                        [](long at) { add_sl_check_box(15, at); });
}
// Values are Fixed with 16 fraction bits, so 50L << 16 stands for 50. set_cja reduces the value to
// a whole number for the variant, but the full v is recorded.
bool proc_cja_slider(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "clone_jitter_amount_slider", 14, proc_cja_slider, 3,
                       [](long v) {
                           set_cja(v);
                           rec_long_parameter_change(14, v);
                       },
                       [](long at) { add_sl_slider_fixed(21, at, 0, 50L << 16, 1L << 16, 1); });
}
bool proc_cjtt_slider(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "clone_jitter_time_slider", 15, proc_cjtt_slider, 3,
                       [](long v) {
                           set_cjtt(v);
                           rec_long_parameter_change(15, v);
                       },
                       [](long at) { add_sl_slider_fixed(22, at, 0, 15L << 16, 1L << 16, 1); });
}

}  // namespace

void install_color_variability() {
    // Static, so the array outlives the call, and counted by its size, so a new handler needs only
    // an entry here.
    static const script_handler handlers[] = {proc_h_jitter,         proc_s_jitter,
                                              proc_v_jitter,         proc_color_variability_type,
                                              proc_random_cloning_check_box, proc_clone_sample_check_box,
                                              proc_cja_slider,       proc_cjtt_slider};
    add_script_handlers(handlers, int(sizeof handlers / sizeof handlers[0]));
    add_brush_control_operation("set_cvar_h", set_cvar_h);
    add_brush_control_operation("set_cvar_s", set_cvar_s);
    add_brush_control_operation("set_cvar_v", set_cvar_v);
    add_brush_control_operation("cvar_h_respond", cvar_h_respond);
    add_brush_control_operation("cvar_s_respond", cvar_s_respond);
    add_brush_control_operation("cvar_v_respond", cvar_v_respond);
    // The stuffers hand a slider the address of its global, the same one that the respond
    // functions read. Globals last for the whole run, so that address stays valid however long the
    // slider keeps it.
    add_brush_control_operation("pp_cvar_h_stuffer", +[](slider* s) { point(s, &global_h_jitter); });
    add_brush_control_operation("pp_cvar_s_stuffer", +[](slider* s) { point(s, &global_s_jitter); });
    add_brush_control_operation("pp_cvar_v_stuffer", +[](slider* s) { point(s, &global_v_jitter); });
    add_brush_control_operation("set_color_variability_type", set_color_variability_type);
    add_brush_control_operation("set_random_cloning_check", set_random_cloning_check);
    add_brush_control_operation("random_clone_changeproc", random_clone_changeproc);
    add_brush_control_operation("set_clone_sample", set_clone_sample);
    add_brush_control_operation("toggle_use_clone_color", toggle_use_clone_color);
    add_brush_control_operation("set_cja", set_cja);
    add_brush_control_operation("set_cjtt", set_cjtt);
    // The clone sliders follow the same pattern but have a change operation besides the respond
    // one. Both must be connected, as the respond step does not write the variant.
    add_brush_control_operation("clone_loc_stuffer", +[](slider* s) { point(s, &global_cja); });
    add_brush_control_operation("clone_time_stuffer", +[](slider* s) { point(s, &global_cjtt); });
    add_brush_control_operation("clone_loc_changeproc", clone_loc_changeproc);
    add_brush_control_operation("clone_loc_respond_proc", clone_loc_respond_proc);
    add_brush_control_operation("clone_time_changeproc", clone_time_changeproc);
    add_brush_control_operation("clone_time_respond_proc", clone_time_respond_proc);
    add_brush_control_operation("toggle_align_to_path", toggle_align_to_path);
    add_brush_control_operation("can_align_to_path", can_align_to_path);
    add_brush_control_operation("get_toggle_to_path", get_toggle_to_path);
}
