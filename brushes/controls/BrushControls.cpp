/*
 * Keeps the brush controls' 16.16 values in step with the fields of the current brush definition,
 * bdef, and with the scripts that record and play them. Constant tables built from one included
 * member list describe the sliders, check boxes and pop-ups; shared functions do the work for a
 * row, and templates turn row numbers into plain functions for the operation table and the script
 * registry. A setter or drag copies a value into its field and refreshes what is shown, while a
 * release also records the change and may rebuild the dab. Size, opacity and grain have functions
 * of their own, since they can act on a lent substitute brush instead. update_brush_globals goes
 * the other way, from the definition to the values, and install_brush_controls has to run before
 * the operations can be found.
 */
#include "brushes/controls/BrushControls.h"
#include "brushes/controls/BrushKinds.h"
#include "brushes/controls/ColorVariability.h"
#include "brushes/controls/ControlRefresh.h"
#include "brushes/controls/MediaControls.h"
#include "brushes/controls/MethodPopups.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "brushes/computed/CBrush.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/output/Jitter.h"
#include "brushes/engine/pen/DabPreviews.h"
#include "brushes/library/BrushControlValues.h"
#include "brushes/library/ComputedBrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "core/FixedMath.h"
#include "framework/data/DataSource.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/playback/PlaybackTransforms.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"

// The member list is included here for its CONTROL_VALUE entries, which become variable
// definitions; macros defined empty drop their entries. The tables further down include the same
// list again with other macros live.
#define CONTROL_VALUE(name, initial) Fixed name = initial;
#define SLIDER(...)
#define SHORT_SLIDER(...)
#define CHECK_BOX(...)
#define POPUP(...)
#include "resources/brushes/control-members.txt"
#undef CONTROL_VALUE
#undef SLIDER
#undef SHORT_SLIDER
#undef CHECK_BOX
#undef POPUP

// These are defined by hand and filled by update_brush_globals. The first two hold whole numbers
// in their upper 16 bits, the jitters 16.16 fractions.
Fixed global_cja = 0, global_cjtt = 0, global_h_jitter = 0, global_s_jitter = 0, global_v_jitter = 0;
// The lent brush's grain in 16.16. Unlike its size and opacity this is a plain variable with no
// listener, so code that changes it writes the brush's field as well.
Fixed subst_grain = 0;
// Chooses whether a slider is pointed at the lent brush's value or at the user's own. It is
// separate from whether a brush is lent at present, which substitute() answers.
bool subst_controls_on = false;
// Counts only while show_brush is off: it then picks the squeeze picture over the size profile.
bool g_bShowSqueezePreview = false;

namespace FW = Vexlo::Lumivar::Framework;

namespace {

// A hook may be null, so each use tests its pointer first and does without, or takes a default
// such as a zoom of 1.
BrushControlHooks gHooks;

// ---- the substitute brush's data sources, and the listeners that copy their values into it

FW::DataSource<long>& subst_opacity() {
    // Made on the first call, so it is ready whatever order the program's static objects are
    // initialised in. The value is a 16.16 opacity.
    static FW::DataSource<long> source("brush-substitution-opacity", 0, false);
    return source;
}
FW::DataSource<long>& subst_max_radius_log() {
    // Holds the natural logarithm of the radius in 16.16, not the radius itself.
    static FW::DataSource<long> source("brush-substitution-radius", 0, false);
    return source;
}

// Null stands for no lent brush. The pointer is asked for anew at each use, because a tool may
// lend or withdraw its brush in between.
BrushDefinition* substitute() { return gHooks.substitute_brush ? gHooks.substitute_brush() : nullptr; }

// Set while the substitute values are taken from the lent brush: the brush keeps its own.
bool following_substitute = false;

class SubstitutionRadiusListener : public FW::IDataListener {
public:
    void onSourceChanged(const FW::IDataSource*) override {
        if (following_substitute) return;
        // The source holds a logarithm, so it is raised back to pixels: 150902, which is ln 10 ×
        // 65536, gives about 10.
        if (BrushDefinition* s = substitute()) s->radius = float(FixExp(Fixed(subst_max_radius_log().getValue()))) / 65536.0f;
    }
};
class SubstitutionOpacityListener : public FW::IDataListener {
public:
    void onSourceChanged(const FW::IDataSource*) override {
        if (following_substitute) return;
        if (BrushDefinition* s = substitute()) s->opacity = float(subst_opacity().getValue()) / 65536.0f;
    }
};

// Registers the listeners once, however often the controls are installed. They are static, so the
// pointers given to the sources stay good after this call returns.
void make_substitution_sources() {
    static bool made = false;
    if (made) return;
    made = true;
    subst_opacity();
    subst_max_radius_log();
    static SubstitutionRadiusListener radius;
    static SubstitutionOpacityListener opacity;
    subst_max_radius_log().registerForChangeNotifications(&radius, false);
    subst_opacity().registerForChangeNotifications(&opacity, false);
}

// ---- refreshing

void refresh_fixed(short category, long value, bool now) {
    if (gHooks.update_fixed) gHooks.update_fixed(category, value, now);
}
void refresh_short(short category, short value, bool now) {
    if (gHooks.update_short) gHooks.update_short(category, value, now);
}
void refresh_bool(short category, bool value, bool now) {
    if (gHooks.update_bool) gHooks.update_bool(category, value, now);
}
void refresh_void(short category) {
    if (gHooks.update_void) gHooks.update_void(category, false);
}
void ghost() {
    if (gHooks.invalidate_ghost) gHooks.invalidate_ghost();
}
constexpr short kPreviewCategory = 23;
constexpr short kBuiltBrushCategory = 19;
constexpr short kBuildParameter = 33;

void preview_and_ghost() {
    refresh_void(kPreviewCategory);
    ghost();
}

// The engine's dab transforms follow the variant once the engine is there.
void transform() {
    if (glbLumivar.bdef) update_transform();
}

// Runs SetUp of the current computed brush again. A missing globals pointer, missing globals or a
// missing current brush makes it do nothing.
void set_up_current() {
    CBrushGlobals* g = glbLumivar.fBrushGlobals ? *glbLumivar.fBrushGlobals : nullptr;
    if (g && g->current) g->current->SetUp();
}

// A 16.16 value of a real one, truncated; values are not clamped to the controls' ranges, but
// what no 32-bit value can hold saturates (not a number gives 0).
Fixed fixed_trunc(double x) {
    // Not a number fails both comparisons below and would reach the cast, whose result is
    // undefined for it.
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return 0x7FFFFFFF;
    if (x <= -2147483648.0) return Fixed(-0x7FFFFFFF - 1);
    return Fixed(std::trunc(x));
}
// round(x) = trunc(x × 65536 + 0.5) in double precision.
Fixed round_fixed(double x) { return fixed_trunc(x * 65536.0 + 0.5); }
// Sums and multiples of logarithms as the engine's fixed-point arithmetic saturates them.
Fixed add_fixed(SInt64 a, SInt64 b) { return fixed_trunc(double(a + b)); }

// ---- the member table

enum Extras : unsigned {
    // A set runs SetUp again if the brush is deformable; a drag redoes the transform and the
    // preview whatever the brush is.
    DEFORMABLE = 1,
    // For a computed brush SetUp runs on a set, and on a release after the change is recorded.
    // SETUP_FIRST differs in running it before the recording.
    SETUP_COMPUTED = 2,
    INBETWEENS = 4,
    // The release ends in standard_build_test and leaves out its own refresh, unless REFRESH_BUILD
    // asks for it too.
    REBUILD = 8,
    // The row is served by the size, opacity and grain functions. It keeps its script handler, but
    // gets no generic operations, and set_brush_control and its companions refuse it.
    OWN = 16,
    SETUP_FIRST = 32,
    // A set refreshes with the slider's 16.16 value even where the field is a short.
    FIXED_SET = 64,
    WET_FRINGE = 128,
    RESAT_TAPER = 256,
    MOUSE_BEARING = 512,
    MOUSE_TILT = 1024,
    IMPASTO_DEPTH = 2048,
    IMPASTO_SMOOTHING = 4096,
    JITTER_PROCS = 1u << 13,
    SCALED_PLAY = 1u << 14,
    // A set finishes by running the release, recording included, so playback must not record a
    // second time.
    SETTER_RESPONDS = 1u << 15,
    SET_TRANSFORM = 1u << 16,
    SET_PREVIEW = 1u << 17,
    DRAG_TRANSFORM = 1u << 18,
    DRAG_PREVIEW = 1u << 19,
    DRAG_GHOST = 1u << 20,
    RELEASE_PREVIEW = 1u << 21,
    REFRESH_BUILD = 1u << 22,
};
// Where a check box keeps its state, and what it does beyond the pattern.
enum BoxPlace : short { BEHAVIOR, ZMASK, FIELD };
// NO_SETTER rows get no "set_" operation and are played through the change procedure.
// DEFORMABLE_BOX hands the whole change to deformable_brush_changeproc.
enum BoxExtras : unsigned { NO_SETTER = 1, ENABLES_MULTI = 2, DEFORMABLE_BOX = 4 };
constexpr short kMultiColorCategory = 394;
// 10.0 in 16.16: 10 × 65536 = 0xA0000.
constexpr Fixed kNoDryout = 0xA0000;

// One slider. The stem is the name that operations are built from and rows are looked up by; the
// keyword is its word in script text. A row has a float field, a short field or neither, never
// both.
struct SliderRow {
    const char* stem;
    const char* keyword;
    // The number under which a change is recorded and which leads back to the row's handler in
    // playback.
    short parameter;
    short type;
    float BrushDefinition::*float_field;
    SInt16 BrushDefinition::*short_field;
    // The shared 16.16 value that the slider edits through a pointer. The functions below read it
    // without a test, so a row must have one.
    Fixed* value;
    short list;
    // These go to the script list elements only. The setter does not hold a value to them.
    long minimum, maximum, step;
    short flag;
    // Identifies the shown control to the refresh hooks; it is a different numbering from the
    // parameter.
    short category;
    unsigned extras;
};

// One check box. BEHAVIOR and ZMASK rows use the bit and leave the field null, FIELD rows use the
// field and leave the bit 0, so place must be looked at before either.
struct CheckBoxRow {
    const char* stem;
    const char* keyword;
    short parameter;
    BoxPlace place;
    UInt32 bit;
    Boolean BrushDefinition::*field;
    short category;
    short list;
    unsigned extras;
};

// One pop-up. Its two procedure names are written out in full, since they are not built from the
// stem. The direction is the category of the slider that depends on this choice, 0 for none.
struct PopupRow {
    const char* stem;
    const char* changeproc;
    const char* valueproc;
    const char* keyword;
    short parameter;
    SInt8 BrushDefinition::*field;
    short menu;
    short category;
    short direction;
};

// The order of the member list fixes the row numbers, which the templates below use as arguments;
// #stem makes the member's name into the text used for lookup.
constexpr SliderRow kSliders[] = {
#define CONTROL_VALUE(...)
#define SLIDER(stem, kw, n, type, field, value, list, lo, hi, step, flag, cat, extras) \
    {#stem, kw, n, type, &BrushDefinition::field, nullptr, &value, list, lo, hi, step, flag, cat, extras},
#define SHORT_SLIDER(stem, kw, n, type, field, value, list, lo, hi, step, flag, cat, extras) \
    {#stem, kw, n, type, nullptr, &BrushDefinition::field, &value, list, lo, hi, step, flag, cat, extras},
#define FREE_SLIDER(stem, kw, n, type, value, list, lo, hi, step, flag, cat, extras) \
    {#stem, kw, n, type, nullptr, nullptr, &value, list, lo, hi, step, flag, cat, extras},
#include "resources/brushes/control-members.txt"
};
constexpr CheckBoxRow kCheckBoxes[] = {
#define CHECK_BOX(stem, kw, n, bit, cat) {#stem, kw, n, BEHAVIOR, bit, nullptr, cat, 12, 0},
#define FLAG_BOX(stem, kw, n, place, bit, cat, list, extras) {#stem, kw, n, place, bit, nullptr, cat, list, extras},
#define FIELD_BOX(stem, kw, n, field, cat, list) {#stem, kw, n, FIELD, 0, &BrushDefinition::field, cat, list, 0},
#include "resources/brushes/control-members.txt"
};
constexpr PopupRow kPopups[] = {
#define POPUP(stem, change, valueproc, kw, n, field, menu, cat, direction) \
    {#stem, #change, #valueproc, kw, n, &BrushDefinition::field, menu, cat, direction},
#include "resources/brushes/control-members.txt"
};
constexpr int kSliderCount = int(sizeof kSliders / sizeof kSliders[0]);
constexpr int kCheckBoxCount = int(sizeof kCheckBoxes / sizeof kCheckBoxes[0]);
constexpr int kPopupCount = int(sizeof kPopups / sizeof kPopups[0]);

// Compares the whole name and returns the first match, or null for an unknown stem, which the
// callers must test.
const SliderRow* slider_row(const char* stem) {
    for (const SliderRow& r : kSliders)
        if (std::strcmp(r.stem, stem) == 0) return &r;
    return nullptr;
}

// ---- the slider pattern

void field_from_control(const SliderRow& r, Fixed v) {
    // The rows with special conversions return early, so a field pointer in such a row is not
    // looked at.
    if (r.extras & RESAT_TAPER) {
        // 10 is the slider's end that stands for no dryout: the distance stays as it was.
        bdef.tapering_resat = v != kNoDryout;
        // The slider holds a logarithm: 0 gives a distance of 1, 65536 gives about 2.718.
        if (v != kNoDryout) bdef.resat_taper_dist = float(std::exp(double(v) / 65536.0));
        return;
    }
    if (r.extras & MOUSE_BEARING) {
        // The slider is in radians and the field in fractions of a full turn: 205887, which is π,
        // gives about 0.5.
        bdef.mouse_bearing = float(double(float(v)) / 65536.0 / double(6.28318f));
        return;
    }
    if (r.extras & MOUSE_TILT) {
        // Here the field is a fraction of a right angle: 51472, which is π/4, gives about 0.5.
        bdef.mouse_tilt = float(double(float(v)) / 65536.0 / double(1.57079f));
        return;
    }
    if (r.float_field) bdef.*r.float_field = float_from_control(v);
    if (r.short_field) bdef.*r.short_field = short_from_control(v);
}
// A row with a short field reports the rounded field, so the control shows the whole number the
// brush really uses. field_from_control must therefore have run before.
void refresh_row(const SliderRow& r, bool now) {
    if (r.short_field)
        refresh_short(r.category, bdef.*r.short_field, now);
    else
        refresh_fixed(r.category, *r.value, now);
}
// SetUp runs only for the kind of brush the flags name; other brushes are not disturbed by the
// control.
void set_up_by_extras(const SliderRow& r) {
    if ((r.extras & DEFORMABLE) && bdef.is_deformable_brush()) set_up_current();
    if ((r.extras & (SETUP_COMPUTED | SETUP_FIRST)) && bdef.is_computed_brush()) set_up_current();
}
// Impasto depth and smoothing also reach the engine's brush state, before it starts none.
void copy_to_brush_state(const SliderRow& r) {
    if (!pBSR) return;
    if (r.extras & IMPASTO_DEPTH) {
        pBSR->depth = round_fixed(double(bdef.depth));
        // The 8.8 copy drops the low 8 bits: 0.5 is 0x8000 and becomes 0x80. The unsigned steps
        // keep the low 16 bits of the result, and with them the sign of a negative value.
        pBSR->depth_8_8 = SInt16(UInt16(UInt32(pBSR->depth) >> 8));
    }
    if (r.extras & IMPASTO_SMOOTHING) {
        pBSR->smoothing = round_fixed(double(bdef.smoothing));
        pBSR->smoothing_8_8 = SInt16(UInt16(UInt32(pBSR->smoothing) >> 8));
    }
}
void redraw_document() {
    if (gHooks.redraw_document) gHooks.redraw_document();
}
// Differs from refresh_void in passing true, for the preview to follow the slider during a drag.
void redraw_preview_now() {
    if (gHooks.update_void) gHooks.update_void(kPreviewCategory, true);
}

// The engine's jitter procedures follow the placement, once the engine is there.
void jitter_procs() {
    if (glbLumivar.bdef && glbLumivar.colormodifyproc) set_standard_store_level_procs();
}

// Declared ahead because slider_set ends in a release for SETTER_RESPONDS rows.
void slider_release(const SliderRow& r);

// The field and the shared value are both stored before anything that may read them: the set-up,
// the transform, the refresh and the preview. Apart from SETTER_RESPONDS rows nothing is recorded
// here, so a caller that wants the change in a script records it itself.
void slider_set(const SliderRow& r, Fixed v) {
    // The comparison needs the old value, so it has to come before the store below.
    if ((r.extras & WET_FRINGE) && v != *r.value) redraw_document();
    field_from_control(r, v);
    *r.value = v;
    // The inbetween count is a copy of the field and must be taken after field_from_control has
    // written it.
    if (r.extras & INBETWEENS) g_brush_inbetweens = bdef.ncubicintermediates;
    set_up_by_extras(r);
    if (r.extras & SET_TRANSFORM) transform();
    if (r.extras & FIXED_SET)
        refresh_fixed(r.category, v, false);
    else
        refresh_row(r, false);
    copy_to_brush_state(r);
    if (r.extras & (DEFORMABLE | MOUSE_BEARING)) ghost();
    if (r.extras & SET_PREVIEW) preview_and_ghost();
    if (r.extras & JITTER_PROCS) jitter_procs();
    if (r.extras & SETTER_RESPONDS) slider_release(r);
}
// Runs while the slider moves. The slider has by then written the shared value through the pointer
// its stuffer gave it, so this takes no argument and copies that value on. Nothing is recorded at
// these steps; the release does it once.
void slider_drag(const SliderRow& r) {
    field_from_control(r, *r.value);
    if (r.extras & INBETWEENS) g_brush_inbetweens = bdef.ncubicintermediates;
    if (r.extras & (DEFORMABLE | DRAG_TRANSFORM)) transform();
    if (r.extras & (DEFORMABLE | DRAG_PREVIEW)) draw_brush_preview(true);
    copy_to_brush_state(r);
    if (r.extras & MOUSE_BEARING) redraw_preview_now();
    refresh_row(r, true);
    if (r.extras & MOUSE_BEARING) ghost();
    if (r.extras & MOUSE_TILT) redraw_preview_now();
    if (r.extras & DRAG_GHOST) preview_and_ghost();
}
// Writes the field again from the shared value, so it gives the right result without a drag before
// it, as when a setter calls it.
void slider_release(const SliderRow& r) {
    field_from_control(r, *r.value);
    if (r.extras & INBETWEENS) g_brush_inbetweens = bdef.ncubicintermediates;
    copy_to_brush_state(r);
    if (r.extras & SETUP_FIRST) set_up_by_extras(r);
    rec_long_parameter_change(r.parameter, *r.value);
    if (r.extras & SETUP_COMPUTED) set_up_by_extras(r);
    // A rebuilding row skips the refresh here unless it carries REFRESH_BUILD.
    if (!(r.extras & REBUILD) || (r.extras & REFRESH_BUILD)) refresh_row(r, false);
    if (r.extras & REBUILD) standard_build_test(true);
    if (r.extras & RELEASE_PREVIEW) preview_and_ghost();
    if (r.extras & WET_FRINGE) redraw_document();
    if (r.extras & (MOUSE_BEARING | MOUSE_TILT)) ghost();
}

// The members whose procedures are the size, opacity and grain ones below.
void own_play(const SliderRow& r, Fixed v, const playback_state* pbs);

// Clears the value first, so a failed read leaves 0 rather than what stood there. True means the
// four bytes were read.
bool read_long(session_channel* c, Fixed& v) {
    v = 0;
    return session_get_bytes(c, reinterpret_cast<char*>(&v), 4, kElementFixed) == 0;
}
bool read_short(session_channel* c, SInt16& v) {
    v = 0;
    return session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts) == 0;
}

// A distance played into a scaled playback follows its horizontal scale.
Fixed scaled_by_playback(Fixed v, char** text) {
    // A missing playback state or a horizontal scale of 0 counts as no scaling, and the distance
    // is returned as it came.
    const playback_state* pbs = mapping_of(text);
    if (!pbs || pbs->scale_x == 0) return v;
    return xform_size(pbs, v);
}

// Serves the script modes of a slider's keyword. Self is the row's own handler, put in the
// registry under both the keyword and the parameter number. The result is false only when the
// value cannot be read from the channel; modes it does not know count as handled.
bool slider_script(const SliderRow& r, script_handler self, short mode, session_channel* c, char** text) {
    Fixed v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword(r.keyword, self);
            // The last argument is true for the sliders' four-byte values and false for the
            // two-byte values of check boxes and pop-ups.
            register_parameter_number(r.parameter, self, true);
            return true;
        case kScriptTextToToken:
            if (c && text) input_long_parameter(c, *text, r.parameter, r.type);
            return true;
        case kScriptTokenToText:
            if (!read_long(c, v)) return false;
            output_slider_change(r.keyword, v, r.type);
            return true;
        case kScriptPlay:
            if (!read_long(c, v)) return false;
            // own_play applies and records the value itself, so the common recording below must be
            // skipped.
            if (r.extras & OWN) {
                own_play(r, v, mapping_of(text));
                return true;
            }
            if (r.extras & SCALED_PLAY) v = scaled_by_playback(v, text);
            slider_set(r, v);
            // A setter that runs the release has recorded already.
            if (!(r.extras & SETTER_RESPONDS)) rec_long_parameter_change(r.parameter, v);
            return true;
        case kScriptListElements:
            add_sl_slider_fixed(r.list, get_session_offset(c), r.minimum, r.maximum, r.step, r.flag);
            return read_long(c, v);
        default:
            return true;
    }
}

// ---- check boxes and pop-ups

bool check_box_write(const CheckBoxRow& r, bool on) {
    // Stores the state where the row keeps it and returns it as read back from there. The callers
    // show this result rather than what was asked for.
    switch (r.place) {
        case FIELD:
            bdef.*r.field = on;
            return bdef.*r.field != 0;
        case ZMASK:
            // The result is cut to 16 bits, so a row's bit has to lie in the lower 16; a higher
            // one would be dropped and read back as off.
            bdef.z_drawing_mask = UInt16(on ? bdef.z_drawing_mask | r.bit : bdef.z_drawing_mask & ~r.bit);
            return (bdef.z_drawing_mask & r.bit) != 0;
        case BEHAVIOR:
            break;
    }
    if (on)
        bdef.behavior_flags |= r.bit;
    else
        bdef.behavior_flags &= ~r.bit;
    return (bdef.behavior_flags & r.bit) != 0;
}
// Sets and shows the state without recording it; playback adds the recording. The value 256 shows
// the difference between the two places: its low byte is 0, so a Boolean field goes off, while a
// bit goes on.
void check_box_set(const CheckBoxRow& r, short v) {
    // A Boolean field takes the value's low byte, a bit any nonzero value.
    const bool on = r.place == FIELD ? (v & 0xFF) != 0 : v != 0;
    refresh_bool(r.category, check_box_write(r, on), false);
}
void check_box_change(const CheckBoxRow& r, bool on) {
    // Nothing is written or recorded here for such a box: that is left to the deformable brush's
    // own procedure.
    if (r.extras & DEFORMABLE_BOX) {
        deformable_brush_changeproc(0, on);
        return;
    }
    const bool now = check_box_write(r, on);
    rec_short_parameter_change(r.parameter, on ? 1 : 0);
    refresh_bool(r.category, now, false);
    // Multi-colour loading can change only while the well is two-dimensional.
    if (r.extras & ENABLES_MULTI) control_refresh::enable(on, kMultiColorCategory, false);
}

bool check_box_script(const CheckBoxRow& r, script_handler self, short mode, session_channel* c, char** text) {
    SInt16 v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword(r.keyword, self);
            register_parameter_number(r.parameter, self, false);
            return true;
        case kScriptTextToToken:
            if (c && text) input_checkbox(c, *text, r.parameter);
            return true;
        case kScriptTokenToText:
            if (!read_short(c, v)) return false;
            output_check_box(r.keyword, v);
            return true;
        case kScriptPlay:
            if (!read_short(c, v)) return false;
            // The change procedure records by itself and the setter does not, hence the recording
            // in the other branch alone.
            if (r.extras & NO_SETTER) {
                check_box_change(r, v != 0);
            } else {
                check_box_set(r, v);
                rec_short_parameter_change(r.parameter, v);
            }
            return true;
        case kScriptListElements:
            add_sl_check_box(r.list, get_session_offset(c));
            return read_short(c, v);
        default:
            return true;
    }
}

// Fields count from 1 and menu items from 0: a field of 3 is item 2. A field of 0 gives -1.
short popup_value(const PopupRow& r) { return short(bdef.*r.field - 1); }
// The rank pop-ups are told by their keyword. They share one direction slider and also refresh
// their shown value after a change.
bool is_rank(const PopupRow& r) { return std::strncmp(r.keyword, "rank_", 5) == 0; }

// The field's value, counted from 1; the matching menu item is 2.
constexpr SInt8 kAngleExpression = 3;
constexpr short kJitterDirection = 36;
constexpr SInt16 kProjectionDab = 12, kRenderedDab = 13;

// A direction slider means something only while its expression follows the stroke's angle.
void enable_direction(const PopupRow& r) {
    if (r.direction == 0) return;
    // The rank pop-ups share a slider, so its state depends on the others too and not on this row
    // alone.
    if (is_rank(r)) {
        enable_disable_rank_direction_slider(false);
        return;
    }
    const bool angle = bdef.*r.field == kAngleExpression;
    // The jitter direction has a second condition: the slider stays off for the two dab types
    // named above, whatever the expression.
    if (r.direction == kJitterDirection) {
        const bool placed = bdef.dab_type != kProjectionDab && bdef.dab_type != kRenderedDab;
        control_refresh::enable(placed && angle, r.direction, false);
        return;
    }
    control_refresh::enable(angle, r.direction, true);
}

// The index counts from 0: item 2 stores 3, the angle expression, and so turns on the row's
// direction slider. The field must be stored first, because the enabling reads it back.
void popup_change(const PopupRow& r, short index) {
    bdef.*r.field = SInt8(index + 1);
    enable_direction(r);
    // The colour graduation's expression chooses which colour jitter the engine runs.
    if (r.field == &BrushDefinition::graduation_animator) jitter_procs();
    // The recorded number is the field's, counted from 1, the form in which popup_script stores it
    // when played.
    rec_short_parameter_change(r.parameter, bdef.*r.field);
    if (is_rank(r)) refresh_short(r.category, popup_value(r), false);
}

bool popup_script(const PopupRow& r, script_handler self, short mode, session_channel* c, char** text) {
    SInt16 v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword(r.keyword, self);
            register_parameter_number(r.parameter, self, false);
            return true;
        case kScriptTextToToken:
            if (c && text) input_short_parameter(c, *text, r.parameter);
            return true;
        case kScriptTokenToText:
            if (!read_short(c, v)) return false;
            output_popup(r.keyword, v);
            return true;
        case kScriptPlay:
            if (!read_short(c, v)) return false;
            // The token holds the field's own number, so 1 is not added as it is in popup_change;
            // the low byte alone is stored.
            bdef.*r.field = SInt8(v & 0xFF);
            if (is_rank(r)) {
                rec_short_parameter_change(r.parameter, v);
                refresh_short(r.category, popup_value(r), true);
            } else {
                refresh_short(r.category, popup_value(r), true);
                rec_short_parameter_change(r.parameter, v);
            }
            return true;
        case kScriptListElements:
            add_sl_popup(r.menu, get_session_offset(c), 0);
            return read_short(c, v);
        default:
            return true;
    }
}

// ---- the combined direction keyword: every direction at once

constexpr short kAllDirectionsParameter = 110;
// Gives the row below something to point at. Playback of the combined keyword reads into a local
// value and leaves this one alone.
Fixed all_directions_value = 0;
// The range is 0 to 1 in 16.16, and the step of 655 is about a hundredth.
constexpr SliderRow kAllDirections = {"all_directions", "direction_slider", kAllDirectionsParameter, 1, nullptr,
                                      nullptr, &all_directions_value, 27, 0, 65536, 655, 0, 0, 0};

bool proc_v7_direction(short mode, session_channel* c, token_header*, char** text, bool) {
    // Registration, text and list elements work as for a single slider; playback alone is
    // different.
    if (mode != kScriptPlay) return slider_script(kAllDirections, &proc_v7_direction, mode, c, text);
    Fixed v = 0;
    if (!read_long(c, v)) return false;
    // Played back it becomes the thirteen directions' own tokens, in their table order.
    for (const SliderRow& r : kSliders)
        if (std::strncmp(r.stem, "direction_", 10) == 0) {
            slider_set(r, v);
            rec_long_parameter_change(r.parameter, v);
        }
    return true;
}

// ---- one function of each kind per row, for the operation table and the script registry

template <int I>
bool slider_handler(short mode, session_channel* c, token_header*, char** text, bool) {
    // A plain function pointer carries no data with it, so the row number is a template argument.
    // The handler passes its own address on, for the registry to store.
    return slider_script(kSliders[I], &slider_handler<I>, mode, c, text);
}
template <int I>
void slider_setter(long v) { slider_set(kSliders[I], Fixed(v)); }
// Declared here and defined further down, after the helper it needs.
template <int I>
void slider_stuffer(slider* s);
template <int I>
void slider_changeproc() { slider_drag(kSliders[I]); }
template <int I>
void slider_respond() { slider_release(kSliders[I]); }

template <int I>
bool check_box_handler(short mode, session_channel* c, token_header*, char** text, bool) {
    return check_box_script(kCheckBoxes[I], &check_box_handler<I>, mode, c, text);
}
template <int I>
void check_box_setter(short on) { check_box_set(kCheckBoxes[I], on); }
template <int I>
void check_box_changeproc(short, bool on) { check_box_change(kCheckBoxes[I], on); }

template <int I>
bool popup_handler(short mode, session_channel* c, token_header*, char** text, bool) {
    return popup_script(kPopups[I], &popup_handler<I>, mode, c, text);
}
template <int I>
short popup_valueproc() { return popup_value(kPopups[I]); }
template <int I>
void popup_changeproc(short index) { popup_change(kPopups[I], index); }

}  // namespace

namespace {

std::vector<BrushControlOperation> gOperations;

// The pointer is stored as void (*)() next to the type of its real signature. Whoever fetches it
// must compare that type and cast back to exactly it before the call; calling through another type
// is undefined.
template <typename R, typename... A>
void install_operation(const std::string& name, R (*function)(A...)) {
    gOperations.push_back({name, std::type_index(typeid(R(*)(A...))), reinterpret_cast<void (*)()>(function)});
}

// The slider keeps working on this address after the call, so the value must outlive the call:
// file-level variables are passed, not locals.
void point_slider_at(slider* s, Fixed* value) {
    if (s && gHooks.point_slider) gHooks.point_slider(s, value);
}

template <int I>
void slider_stuffer(slider* s) {
    point_slider_at(s, kSliders[I].value);
}

// The few procedures whose names do not follow their member's stem.
std::string member_name(const std::string& regular) {
    // Maps a name built by the regular pattern to the one in use, as "set_volume" to
    // "set_brush_volume". Names not in the list pass unchanged.
    static const std::pair<const char*, const char*> kIrregular[] = {
        {"fringe_changeproc", "wet_fringe_changeproc"},
        {"set_min_volume", "set_brush_min_volume"},
        {"set_volume", "set_brush_volume"},
        {"set_smoothness", "set_brush_smoothness"},
        {"edge_soften_changeproc", "soften_edge_changeproc"},
        {"bristle_spread_changeproc", "spread_bristles_changeproc"},
    };
    for (const auto& [from, to] : kIrregular)
        if (regular == from) return to;
    return regular;
}
// Members whose slider procedures go by what the slider shows rather than by their field.
std::string slider_procedure_stem(const std::string& stem) {
    // Affects the stuffer, change and respond names but not the setter: the stem "jitter" gives
    // "set_jitter" and "placement_changeproc".
    static const std::pair<const char*, const char*> kSliderStems[] = {
        {"jitter", "placement"},    {"min_advance", "min_spacing"}, {"advance", "spacing_size"},
        {"min_angle", "angle_delta"}, {"delta_angle", "angle_range"}, {"base_angle", "angle"},
        {"thinness", "squeeze"},
    };
    for (const auto& [from, to] : kSliderStems)
        if (stem == from) return to;
    return stem;
}

// The fold over the comma operator runs the body once for each row, in table order, with the row
// number as a constant that the templates can take.
template <int... I>
void install_sliders(std::integer_sequence<int, I...>, std::vector<script_handler>& handlers) {
    (
        [&] {
            const SliderRow& r = kSliders[I];
            handlers.push_back(&slider_handler<I>);
            // The handler is added before this return, since the size, opacity and grain keywords
            // need one too. Their operations are put in by hand in install_brush_controls.
            if (r.extras & OWN) return;
            const std::string stem = r.stem;
            install_operation(member_name("set_" + stem), &slider_setter<I>);
            const std::string procedures = slider_procedure_stem(stem);
            install_operation(member_name(procedures + "_stuffer"), &slider_stuffer<I>);
            install_operation(member_name(procedures + "_changeproc"), &slider_changeproc<I>);
            install_operation(member_name(procedures + "_respond_proc"), &slider_respond<I>);
        }(),
        ...);
}
template <int... I>
void install_check_boxes(std::integer_sequence<int, I...>, std::vector<script_handler>& handlers) {
    (
        [&] {
            handlers.push_back(&check_box_handler<I>);
            const std::string stem = kCheckBoxes[I].stem;
            // A row without a setter must not offer one by name, so a lookup of it fails.
            if (!(kCheckBoxes[I].extras & NO_SETTER)) install_operation("set_" + stem, &check_box_setter<I>);
            install_operation(member_name(stem + "_changeproc"), &check_box_changeproc<I>);
        }(),
        ...);
}
template <int... I>
void install_popups(std::integer_sequence<int, I...>, std::vector<script_handler>& handlers) {
    (
        [&] {
            handlers.push_back(&popup_handler<I>);
            // Both names come straight from the table and pass through no renaming.
            install_operation(kPopups[I].changeproc, &popup_changeproc<I>);
            install_operation(kPopups[I].valueproc, &popup_valueproc<I>);
        }(),
        ...);
}

}  // namespace

// Takes a copy, so the caller's structure may go away afterwards. Null clears the hooks.
void install_brush_control_hooks(const BrushControlHooks* hooks) { gHooks = hooks ? *hooks : BrushControlHooks{}; }
const BrushControlHooks& brush_control_hooks() { return gHooks; }

// The factor is exactly 1/65536: 0x18000 gives 1.5.
float float_from_control(Fixed value) { return float(value) * 1.52587890625e-05f; }
// Rounds to the nearest whole number with halves going up: 2.5 is 163840, plus 32768 is 196608,
// which shifts down to 3. The 64-bit sum keeps large values from overflowing.
SInt16 short_from_control(Fixed value) { return SInt16((SInt64(value) + 0x8000) >> 16); }
Fixed control_from_float(float field) { return round_fixed(double(field)); }

// False means an unknown stem or one of the size, opacity and grain rows, and then nothing has
// changed.
bool set_brush_control(const char* stem, Fixed value) {
    const SliderRow* r = slider_row(stem);
    if (!r || (r->extras & OWN)) return false;
    slider_set(*r, value);
    return true;
}
// Takes the new value from the shared variable, so the caller stores it there first, for instance
// through brush_control_value.
bool drag_brush_control(const char* stem) {
    const SliderRow* r = slider_row(stem);
    if (!r || (r->extras & OWN)) return false;
    slider_drag(*r);
    return true;
}
// Needs the value stored beforehand like the drag, and records it.
bool release_brush_control(const char* stem) {
    const SliderRow* r = slider_row(stem);
    if (!r || (r->extras & OWN)) return false;
    slider_release(*r);
    return true;
}
// Acts on the first row of that category as if the user had chosen the item, recording included.
// Items count from 0.
bool choose_brush_control_popup(short category, short item) {
    for (const PopupRow& r : kPopups)
        if (r.category == category) {
            popup_change(r, item);
            return true;
        }
    return false;
}
// The argument is ignored: the state is worked out from the definition. The slider is on when the
// stroke type is 3 and at least one of the three rank expressions follows the angle.
void enable_disable_rank_direction_slider(bool) {
    constexpr short kRankDirection = 38;
    constexpr SInt16 kImageHose = 3;
    const bool angle = bdef.rank1_animator == kAngleExpression || bdef.rank2_animator == kAngleExpression ||
                       bdef.rank3_animator == kAngleExpression;
    control_refresh::enable(bdef.stroke_type == kImageHose && angle, kRankDirection, true);
}
// An unknown category gives 0, which a caller cannot tell from the first item.
short brush_control_popup_value(short category) {
    for (const PopupRow& r : kPopups)
        if (r.category == category) return popup_value(r);
    return 0;
}
// Finds the size, opacity and grain rows as well, and gives null for an unknown stem. Writing
// through the pointer leaves the brush's field as it was until a drag or release copies the value.
Fixed* brush_control_value(const char* stem) {
    const SliderRow* r = slider_row(stem);
    return r ? r->value : nullptr;
}

Fixed subst_max_radius_log_value() { return Fixed(subst_max_radius_log().getValue()); }
Fixed subst_opacity_value() { return Fixed(subst_opacity().getValue()); }

// ---- size

namespace {
constexpr short kSizeCategory = 80, kPlusMinusCategory = 81, kSizeStepCategory = 82;
// Scripts can describe the size in two ways: 25 and 26 as a mean and a variance, both logarithms,
// or 105 and 106 as the largest radius and the smallest as a fraction of it.
constexpr short kSizeParameter = 25, kMaxSizeParameter = 105, kPlusMinusParameter = 26,
                kFractionParameter = 106, kSizeStepParameter = 27;

BrushDefinition& main_brush() { return bdef; }
Fixed radius_fixed(float radius) { return round_fixed(double(radius)); }
// While a tool lends its brush the size controls show the lent brush's size.
Fixed shown_radius_log() { return substitute() ? subst_max_radius_log_value() : pdw_max_radius_log; }
}  // namespace

// Gives the radius as its two-decimal text reads: the size is printed, read back, and taken
// through the logarithm and exponent again, so 12.346 comes out close to 12.35. The shared
// logarithm itself is not rounded. A size of 0.004 prints as 0.00 and keeps its exact value.
float GetRadiusValue() {
    const double r = double(FixExp(pdw_max_radius_log)) / 65536.0;
    char text[64];
    std::snprintf(text, sizeof text, "%5.2f", r);
    char* end = nullptr;
    const double read = std::strtod(text, &end);
    Fixed L = pdw_max_radius_log;
    // A size whose two decimals read as nothing positive has no logarithm: it keeps its own.
    if (end != text && std::isfinite(read) && read > 0) L = fixed_trunc(std::log(read) * 65536.0 + 0.5);
    return float(FixExp(L)) / 65536.0f;
}

// The common end of a size change. The radius is worked out from pdw_max_radius_log, so that must
// be stored before the call. With setUp true a computed brush is also set up again.
void change_radius(bool setUp) {
    // The lent brush's size follows its own value, as it changes, alone.
    main_brush().radius = GetRadiusValue();
    if (setUp && main_brush().is_computed_brush()) set_up_current();
    refresh_void(kPreviewCategory);
    refresh_fixed(kSizeCategory, shown_radius_log(), true);
    ghost();
}

// The argument is the logarithm of the mean radius. The radius runs from mean − variance to mean +
// variance on the logarithmic scale: a mean of ln 10 and a variance of ln 2 give a largest radius
// of 20 and a fraction of 0.25, so a smallest of 5.
void set_radius(long v) {
    mean_radius_log = Fixed(v);
    bdef.radius = float(FixExp(add_fixed(Fixed(v), radius_variance))) / 65536.0f;
    // The fraction is exp(−2 × variance). The 64-bit negation and the saturating sum hold where 32
    // bits would overflow.
    bdef.min_radius_fraction = float(FixExp(add_fixed(-SInt64(radius_variance), -SInt64(radius_variance)))) / 65536.0f;
    pdw_max_radius_log = add_fixed(Fixed(v), radius_variance);
    refresh_fixed(kSizeCategory, pdw_max_radius_log, false);
    // Puts the two-decimal radius in place of the one stored above.
    change_radius(true);
}

// Keeps the mean and spreads the sizes around it, so the largest radius moves as well: a variance
// of 0 gives a fraction of 1 and a radius equal to the mean. The radius is not taken through the
// two-decimal rounding here.
void set_radius_variance(long w) {
    radius_variance = Fixed(w);
    bdef.radius = float(FixExp(add_fixed(mean_radius_log, Fixed(w)))) / 65536.0f;
    const Fixed f = FixExp(add_fixed(-SInt64(Fixed(w)), -SInt64(Fixed(w))));
    bdef.min_radius_fraction = float(f) / 65536.0f;
    global_min_radius_fraction = f;
    pdw_max_radius_log = add_fixed(mean_radius_log, Fixed(w));
    refresh_fixed(kSizeCategory, pdw_max_radius_log, false);
    refresh_fixed(kPlusMinusCategory, global_min_radius_fraction, false);
    preview_and_ghost();
}

// Turns exp(−2 × variance) round: a fraction of 0.25 has the logarithm −1.386, which gives a
// variance of 0.693, that is ln 2.
void set_min_radius_fraction(long f) {
    // A fraction at or below 0 has no logarithm: like 0, half the size's logarithm.
    radius_variance = f > 0 ? Fixed(-(SInt64(FixLog(Fixed(f)))) / 2) : Fixed(pdw_max_radius_log / 2);
    bdef.min_radius_fraction = float(Fixed(f)) / 65536.0f;
    global_min_radius_fraction = Fixed(f);
    refresh_fixed(kPlusMinusCategory, global_min_radius_fraction, false);
    preview_and_ghost();
}

namespace {
// The lent brush's size changed: the user's brush is left exactly as it is, not even rounded.
void lent_radius_changed() {
    refresh_void(kPreviewCategory);
    refresh_fixed(kSizeCategory, shown_radius_log(), true);
    ghost();
}
}  // namespace

// Takes a radius in 16.16, not a logarithm: 655360 is 10 pixels. With substitute_brush true the
// user's own size stays untouched, even when no brush is lent.
void set_max_radius(long r, bool substitute_brush) {
    if (substitute_brush) {
        if (BrushDefinition* s = substitute()) {
            s->radius = float(double(r) / 65536.0);
            subst_max_radius_log() = long(FixLog(round_fixed(double(r) / 65536.0)));
        }
        lent_radius_changed();
        return;
    }
    main_brush().radius = float(double(r) / 65536.0);
    // change_radius reads this logarithm, so it has to be brought up to the new radius first.
    pdw_max_radius_log = FixLog(radius_fixed(bdef.radius));
    refresh_fixed(kSizeCategory, shown_radius_log(), false);
    change_radius(true);
}

// For the lent brush only the source is written; its radius follows through
// SubstitutionRadiusListener.
void set_max_radius_log(long v, bool substitute_brush) {
    if (substitute_brush) {
        if (substitute()) subst_max_radius_log() = v;
        lent_radius_changed();
        return;
    }
    pdw_max_radius_log = Fixed(v);
    refresh_fixed(kSizeCategory, shown_radius_log(), false);
    change_radius(true);
}

// No exponent is taken, in spite of the name: the field holds the control's number as it stands.
void set_radius_log(long v) {
    bdef.radius_log = float(Fixed(v)) / 65536.0f;
    global_radius_log = Fixed(v);
    refresh_fixed(kSizeStepCategory, global_radius_log, false);
    preview_and_ghost();
}

namespace {
// A slider needs an address to write to, and a data source offers only get and set. The stuffers
// copy the lent value into these cells, and the change procedures copy it back.
Fixed subst_radius_cell = 0, subst_opacity_cell = 0;
}  // namespace

void size_stuffer(slider* s) {
    if (subst_controls_on) {
        subst_radius_cell = subst_max_radius_log_value();
        point_slider_at(s, &subst_radius_cell);
    } else {
        point_slider_at(s, &pdw_max_radius_log);
    }
}
void size_changeproc() {
    // Copied back before change_radius, which shows the lent size while a brush is lent.
    if (subst_controls_on) subst_max_radius_log() = long(subst_radius_cell);
    // Real bristle brushes are left out of the set-up at the steps of a drag, though other
    // computed brushes take part.
    change_radius(main_brush().is_computed_brush() && !main_brush().is_real_bristle_brush());
}
void size_respond_proc() {
    // Records the radius itself in 16.16, already rounded to two decimals, rather than the
    // slider's logarithm.
    rec_long_parameter_change(kMaxSizeParameter, radius_fixed(main_brush().radius));
    standard_build_test(true);
}

void plus_minus_size_stuffer(slider* s) { point_slider_at(s, &global_min_radius_fraction); }
void plus_minus_size_changeproc() {
    // The slider has changed the shared value alone, so the field must follow before the preview
    // is refreshed from it.
    bdef.min_radius_fraction = float(global_min_radius_fraction) / 65536.0f;
    refresh_void(kPreviewCategory);
    refresh_fixed(kPlusMinusCategory, global_min_radius_fraction, true);
    ghost();
}
void plus_minus_size_respond_proc() {
    // Written again so that a release needs no drag before it.
    bdef.min_radius_fraction = float(global_min_radius_fraction) / 65536.0f;
    rec_long_parameter_change(kFractionParameter, global_min_radius_fraction);
    standard_build_test(true);
}

void size_delta_stuffer(slider* s) { point_slider_at(s, &global_radius_log); }
// change_radius brings the set-up, the preview and the size display along; the step's own display
// is refreshed after it.
void size_delta_changeproc() {
    bdef.radius_log = float(global_radius_log) / 65536.0f;
    change_radius(true);
    refresh_fixed(kSizeStepCategory, global_radius_log, true);
}
void size_delta_respond_proc() {
    bdef.radius_log = float(global_radius_log) / 65536.0f;
    rec_long_parameter_change(kSizeStepParameter, global_radius_log);
    standard_build_test(true);
}

// ---- opacity and grain

namespace {
constexpr short kGrainCategory = 49, kOpacityCategory = 75;
constexpr short kGrainParameter = 1, kOpacityParameter = 2;
}  // namespace

// Asking for the lent brush when none is lent stores nothing and just refreshes.
void set_brush_grain(long v, bool substitute_brush) {
    if (substitute_brush) {
        if (BrushDefinition* s = substitute()) {
            s->grain = float(Fixed(v)) / 65536.0f;
            subst_grain = Fixed(v);
        }
    } else {
        global_grain = Fixed(v);
        main_brush().grain = float(Fixed(v)) / 65536.0f;
    }
    // While a brush is lent the control shows that brush's grain, even if the user's own was the
    // one set.
    refresh_fixed(kGrainCategory, substitute() ? subst_grain : global_grain, false);
}
void grain_stuffer(slider* s) { point_slider_at(s, subst_controls_on ? &subst_grain : &global_grain); }
// Writes both brushes, each from its own value, so it need not know which of the two the slider
// was editing; the other gets back what it had.
void grain_changeproc() {
    main_brush().grain = float(global_grain) / 65536.0f;
    if (BrushDefinition* s = substitute()) s->grain = float(subst_grain) / 65536.0f;
    refresh_fixed(kGrainCategory, global_grain, true);
}
void grain_respond_proc() {
    main_brush().grain = float(global_grain) / 65536.0f;
    rec_long_parameter_change(kGrainParameter, global_grain);
    // Before the engine starts there is no brush state to tell.
    if (pBSR && glbLumivar.bdef) set_brush_state_grain(global_grain);
}
// Falls back to the user's grain when the lent brush is asked for and there is none.
float get_brush_grain(bool substitute_brush) {
    BrushDefinition* s = substitute_brush ? substitute() : nullptr;
    return s ? s->grain : float(global_grain) / 65536.0f;
}

void set_brush_opacity(long v, bool substitute_brush) {
    if (substitute_brush) {
        if (BrushDefinition* s = substitute()) {
            subst_opacity() = v;
            // Read back from the source, so the field and the source agree to the last bit.
            s->opacity = float(subst_opacity_value()) / 65536.0f;
        }
    } else {
        global_opacity = Fixed(v);
        main_brush().opacity = float(Fixed(v)) / 65536.0f;
    }
    refresh_fixed(kOpacityCategory, substitute() ? subst_opacity_value() : global_opacity, false);
}

// Takes the lent brush's size, opacity and grain into the controls, or shows the user's own when
// none is lent. The flag has to cover both assignments to the sources: a listener running in
// between would write the radius back after a trip through the logarithm, slightly changed.
void follow_substitute_brush() {
    BrushDefinition* s = substitute();
    if (s) {
        following_substitute = true;
        // A radius of 10 gives 150902. A radius of 0 has a logarithm of minus infinity, which
        // saturates to the smallest value, and a negative one gives 0.
        subst_max_radius_log() = long(fixed_trunc(double(std::log(s->radius)) * 65536.0 + 0.5));
        subst_opacity() = long(round_fixed(double(s->opacity)));
        subst_grain = round_fixed(double(s->grain));
        following_substitute = false;
    }
    refresh_fixed(kSizeCategory, shown_radius_log(), false);
    refresh_fixed(kOpacityCategory, s ? subst_opacity_value() : global_opacity, false);
    refresh_fixed(kGrainCategory, s ? subst_grain : global_grain, false);
}

// False tells the caller to show the control's usual value: no brush is lent, the category has no
// lent counterpart, or there is nowhere to write.
bool substitute_control_value(short category, long* value) {
    if (!substitute() || !value) return false;
    switch (category) {
        case kSizeCategory: *value = subst_max_radius_log_value(); return true;
        case kOpacityCategory: *value = subst_opacity_value(); return true;
        case kGrainCategory: *value = subst_grain; return true;
        default: return false;
    }
}
void opacity_stuffer(slider* s) {
    if (subst_controls_on) {
        subst_opacity_cell = subst_opacity_value();
        point_slider_at(s, &subst_opacity_cell);
    } else {
        point_slider_at(s, &global_opacity);
    }
}
void opacity_changeproc() {
    if (subst_controls_on) subst_opacity() = long(subst_opacity_cell);
    // The user's opacity is written from its own value, which a slider pointed at the lent cell
    // has not moved.
    main_brush().opacity = float(global_opacity) / 65536.0f;
    if (BrushDefinition* s = substitute()) s->opacity = float(subst_opacity_value()) / 65536.0f;
    refresh_fixed(kOpacityCategory, global_opacity, true);
}
void opacity_respond_proc() {
    main_brush().opacity = float(global_opacity) / 65536.0f;
    rec_long_parameter_change(kOpacityParameter, global_opacity);
    if (pBSR) set_brush_state_opacity(global_opacity);
}
// Like the grain, falls back to the user's value when no brush is lent.
float get_brush_opacity(bool substitute_brush) {
    BrushDefinition* s = substitute_brush ? substitute() : nullptr;
    return s ? s->opacity : float(global_opacity) / 65536.0f;
}

namespace {

// Playback of the size, opacity and grain members, beyond the pattern: sizes follow a scaled
// playback's horizontal scale.
void own_play(const SliderRow& r, Fixed v, const playback_state* pbs) {
    // Sizes are scaled only while a mapping is active, and a scale of 0 counts as none.
    const bool scaling = pbs && pbs->mapping_active && pbs->scale_x != 0;
    switch (r.parameter) {
        case kSizeParameter: {
            // The token holds a logarithm, which cannot be scaled directly, so it goes through the
            // radius: at double scale ln 10 becomes ln 20. The scaled value is also the one
            // recorded.
            const Fixed applied = scaling ? FixLog(xform_size(pbs, FixExp(v))) : v;
            set_radius(applied);
            rec_long_parameter_change(kSizeParameter, applied);
            return;
        }
        case kMaxSizeParameter:
            set_max_radius(long(scaling ? xform_size(pbs, v) : v), false);
            // Records the radius the brush ended up with, after scaling and the two-decimal
            // rounding, rather than the number in the token.
            rec_long_parameter_change(kMaxSizeParameter, radius_fixed(bdef.radius));
            return;
        case kPlusMinusParameter:
            set_radius_variance(v);
            rec_long_parameter_change(kPlusMinusParameter, v);
            return;
        case kFractionParameter:
            set_min_radius_fraction(v);
            rec_long_parameter_change(kFractionParameter, v);
            return;
        case kSizeStepParameter:
            set_radius_log(v);
            rec_long_parameter_change(kSizeStepParameter, global_radius_log);
            return;
        case kGrainParameter:
            set_brush_grain(v, false);
            rec_long_parameter_change(kGrainParameter, global_grain);
            refresh_fixed(kGrainCategory, global_grain, false);
            return;
        case kOpacityParameter:
            set_brush_opacity(v, false);
            rec_long_parameter_change(kOpacityParameter, global_opacity);
            refresh_fixed(kOpacityCategory, global_opacity, false);
            return;
        default: return;
    }
}

}  // namespace

// ---- reloading the control values

void update_deformable_media_globals() {
    global_fanness = round_fixed(bdef.dm_fanness);
    global_roundness = round_fixed(bdef.dm_roundness);
    global_profile = round_fixed(bdef.dm_profile);
    global_length = round_fixed(bdef.dm_length);
    global_rigidity = round_fixed(bdef.dm_rigidity);
    global_friction = round_fixed(bdef.dm_friction);
    global_height_min = round_fixed(bdef.dm_height_min);
}

void update_oil_globals() {
    const BrushDefinition& b = bdef;
    global_oil_load = round_fixed(b.oil_load);
    global_oil_viscosity = round_fixed(b.oil_viscosity);
    global_oil_blend = round_fixed(b.oil_blend);
    global_oil_bristling = round_fixed(b.oil_bristling);
    global_oil_clumpiness = round_fixed(b.oil_clumpiness);
    global_oil_trailoff = round_fixed(b.oil_trailoff);
    global_oil_wetness = round_fixed(b.oil_wetness);
}

// Reloads the shared values from the definition. It has to run after the definition is replaced,
// or the sliders would show the former brush's numbers and a release would write them into the new
// one.
void update_brush_globals() {
    const BrushDefinition& b = bdef;
    transform();
    update_brush_well_globals();
    update_airbrush_control_globals();
    update_brushctrl_mouse_globals();
    // A whole number goes into the upper 16 bits: 5 becomes 0x50000. Passing through the unsigned
    // types keeps the shift defined for negative numbers as well.
    global_cja = Fixed(UInt32(UInt16(b.clone_jitter_amount)) << 16);
    global_cjtt = Fixed(UInt32(UInt16(b.clone_jitter_time_threshold)) << 16);
    global_njitter = Fixed(UInt32(UInt16(b.njitter)) << 16);
    global_ncubicintermediates = Fixed(UInt32(SInt32(b.ncubicintermediates)) << 16);
    g_brush_inbetweens = b.ncubicintermediates;
    global_feature_size = round_fixed(b.feature_size);
    global_min_feature_size = round_fixed(b.min_feature_size);
    // Every variant's own damping: the stroke tracker smooths with it, and shipped variants
    // (damping 0, without SaveRestoreDamping) would otherwise keep dragging half a step behind
    // the pen.
    global_damping = round_fixed(b.damping);
    // Works back from the largest radius and the fraction to mean and variance: 20 and 0.25 give
    // the mean of ln 20 and ln 5, which is ln 10, and half of −ln 0.25, which is ln 2.
    const double f = b.min_radius_fraction, r = b.radius;
    if (f != 0) {
        const float lnr = std::log(float(r)), lnrf = std::log(float(r * f));
        mean_radius_log = fixed_trunc((double(lnr) + double(lnrf)) * 0.5 * 65536.0 + 0.5);
        radius_variance = fixed_trunc(-std::log(f) * 0.5 * 65536.0 + 0.5);
    } else {
        // A smallest radius of 0 has no logarithm. Halving the size's logarithm keeps mean +
        // variance equal to the logarithm of the largest radius, as set_radius needs.
        mean_radius_log = radius_variance = fixed_trunc(std::log(r) * 0.5 * 65536.0 + 0.5);
    }
    global_min_radius_fraction = round_fixed(f);
    global_radius_log = round_fixed(b.radius_log);
    global_base_angle = round_fixed(b.base_angle);
    global_thinness = round_fixed(b.thinness);
    global_delta_angle = round_fixed(b.delta_angle);
    global_min_angle = round_fixed(b.min_angle);
    global_factor = round_fixed(b.factor);
    global_rand_rad = round_fixed(b.rand_rad);
    global_speckle_scale = round_fixed(b.speckle_scale);
    global_scale_size = round_fixed(b.scale_size);
    global_direction_angle = round_fixed(b.direction_angle);
    global_direction_bleed = round_fixed(b.direction_bleed);
    global_direction_color = round_fixed(b.direction_color);
    global_direction_depth = round_fixed(b.direction_depth);
    global_direction_feature = round_fixed(b.direction_feature);
    global_direction_flow = round_fixed(b.direction_flow);
    global_direction_grain = round_fixed(b.direction_grain);
    global_direction_jitter = round_fixed(b.direction_jitter);
    global_direction_opacity = round_fixed(b.direction_opacity);
    global_direction_rank = round_fixed(b.direction_rank);
    global_direction_resaturation = round_fixed(b.direction_resaturation);
    global_direction_size = round_fixed(b.direction_size);
    global_direction_volume = round_fixed(b.direction_volume);
    global_grain = round_fixed(b.grain);
    global_advance = round_fixed(b.advance);
    global_min_advance = round_fixed(b.min_advance);
    global_jitter = round_fixed(b.jitter);
    global_h_jitter = round_fixed(b.h_jitter);
    global_s_jitter = round_fixed(b.s_jitter);
    global_v_jitter = round_fixed(b.v_jitter);
    global_opacity = round_fixed(b.opacity);
    global_contact_angle = round_fixed(b.contact_angle);
    global_bristle_scale = round_fixed(b.bristle_scale);
    global_turn = round_fixed(b.turn);
    global_boost = round_fixed(b.boost);
    update_oil_globals();
    update_liquid_ink_globals();
    update_impasto_globals();
    update_water_globals();
    update_digital_water_globals();
    update_deformable_media_globals();
    // Called after the values above are reloaded, so the hook sees the new brush's numbers.
    if (gHooks.globals_follow) gHooks.globals_follow();
    rendered_brush_update();
    follow_substitute_brush();
    // The shown controls follow.
    refresh_fixed(kSizeCategory, pdw_max_radius_log, false);
    refresh_fixed(kOpacityCategory, global_opacity, false);
    refresh_fixed(kGrainCategory, global_grain, false);
    draw_brush_preview(true);
}

// ---- building and the dab preview

namespace {

// The definition as the preview last took note of it, compared by pdef_view_changed.
BrushDefinition view_bdef;
// Zooms are positive, so the first preview finds a difference; the 2 below does the same for a
// flag that is 0 or 1.
Fixed last_scale_factor = -0x10000;
UInt8 last_show_brush = 2;

// Not a number counts as different even from itself, so a brush with such a field is taken as
// modified at each test.
bool differ(float a, float b) { return a != b || std::isnan(a) || std::isnan(b); }

// What the method makes of the pens: the digital wet methods build them on the watercolour
// profile and its table, all but one of them; the markers take the table alone.
int pen_method_kind(const BrushDefinition& b) {
    // The numbers serve for comparison only: pdef_modified wants to know whether the kind has
    // changed since the dab was built.
    if (!b.is_digital_wet_brush()) return 0;
    return b.pen_type == 36 ? 1 : b.is_marker_brush() ? 2 : 3;
}

// Without a hook, or with a zoom that is not positive, the scale is 1, so the callers can multiply
// by it freely.
Fixed current_zoom() {
    const Fixed z = gHooks.zoom ? gHooks.zoom() : 0x10000;
    return z > 0 ? z : 0x10000;
}

}  // namespace

bool pdef_modified() {
    const BrushDefinition& b = bdef;
    // Computed brushes and stroke type 3 do not count as needing a new dab, however their fields
    // change.
    if (b.is_computed_brush() || b.stroke_type == 3) return false;
    if (!glbLumivar.built_bdef) return true;
    const BrushDefinition& o = *glbLumivar.built_bdef;
    // Lists the fields that decide the built dab. A new field that shapes it has to be added here,
    // or changing it will leave the old dab in use.
    return differ(b.min_radius_fraction, o.min_radius_fraction) || differ(b.radius, o.radius) ||
           differ(b.radius_log, o.radius_log) || differ(b.base_angle, o.base_angle) ||
           differ(b.delta_angle, o.delta_angle) || differ(b.min_angle, o.min_angle) ||
           differ(b.thinness, o.thinness) || b.profile != o.profile || b.dab_type != o.dab_type ||
           differ(b.factor, o.factor) || differ(b.rand_rad, o.rand_rad) ||
           differ(b.speckle_scale, o.speckle_scale) || differ(b.scale_size, o.scale_size) ||
           differ(b.min_x_squeeze, o.min_x_squeeze) || differ(b.min_y_squeeze, o.min_y_squeeze) ||
           differ(b.max_x_squeeze, o.max_x_squeeze) || differ(b.max_y_squeeze, o.max_y_squeeze) ||
           differ(b.squeeze_log, o.squeeze_log) || pen_method_kind(b) != pen_method_kind(o);
}

// Compares with the last preview rather than the last build. The dab type, the squeeze limits and
// the pen kind are not looked at, but three of the dab flags are.
bool pdef_view_changed() {
    const BrushDefinition& b = bdef;
    const BrushDefinition& o = view_bdef;
    constexpr UInt32 kPreviewDabFlags = 0x1 | 0x8 | 0x4;
    return differ(b.min_radius_fraction, o.min_radius_fraction) || differ(b.radius, o.radius) ||
           differ(b.radius_log, o.radius_log) || differ(b.base_angle, o.base_angle) ||
           differ(b.delta_angle, o.delta_angle) || differ(b.min_angle, o.min_angle) ||
           differ(b.thinness, o.thinness) || b.profile != o.profile ||
           (b.dab_flags & kPreviewDabFlags) != (o.dab_flags & kPreviewDabFlags) || differ(b.factor, o.factor) ||
           differ(b.rand_rad, o.rand_rad) || differ(b.speckle_scale, o.speckle_scale) ||
           differ(b.scale_size, o.scale_size);
}

// Rebuilds the dab if the definition has moved away from the built one. 0 means built or nothing
// to do; 1 means that building is switched off or that there is no builder; other results come
// from the builder.
short standard_build_test(bool showFeedback) {
    if (!get_build_brush_enabled()) return 1;
    short result = 0;
    if (pdef_modified()) {
        const BrushInstallHooks& h = brush_install_hooks();
        result = h.build_brush ? h.build_brush(penpic_body, showFeedback) : short(1);
        if (showFeedback && gHooks.reset_cursor) gHooks.reset_cursor();
        // Only a build that worked goes into the script.
        if (result == 0) rec_short_parameter_change(kBuildParameter, 0);
    }
    if (gHooks.enable_disable) gHooks.enable_disable(false, kBuiltBrushCategory, false);
    return result;
}

// Builds without asking whether it is needed.
short build_btn_proc() {
    const BrushInstallHooks& h = brush_install_hooks();
    if (h.build_brush) h.build_brush(penpic_body, true);
    if (gHooks.reset_cursor) gHooks.reset_cursor();
    // After a successful build the definition matches the built one, so a difference that remains
    // means failure and nothing is recorded.
    if (pdef_modified()) return 1;
    rec_short_parameter_change(kBuildParameter, 0);
    // Finds nothing left to build and so just updates the built brush control and gives the
    // result.
    return standard_build_test(true);
}

bool proc_build(short mode, session_channel* c, token_header*, char**, bool) {
    SInt16 v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("build", &proc_build);
            register_parameter_number(kBuildParameter, &proc_build, false);
            return true;
        case kScriptTextToToken:
            if (c) rec_short_parameter_change_direct(c, kBuildParameter, 0);
            return true;
        case kScriptTokenToText:
            if (!read_short(c, v)) return false;
            script_output("build\n");
            return true;
        case kScriptPlay: {
            // The number is read to see that the token is whole; its value is not used. Playback
            // then builds whether or not the definition has changed.
            if (!read_short(c, v)) return false;
            const BrushInstallHooks& h = brush_install_hooks();
            if (h.build_brush) h.build_brush(penpic_body, true);
            rec_short_parameter_change(kBuildParameter, 0);
            return true;
        }
        case kScriptListElements:
            add_sl_short(49, get_session_offset(c), 1, 0);
            return read_short(c, v);
        default:
            return true;
    }
}

void draw_brush_preview(bool) {
    const Fixed scale = current_zoom();
    // Decides only whether the remembered state is replaced. The refresh and the ghost below run
    // at each call, whatever the outcome.
    if (pdef_view_changed() || scale != last_scale_factor || UInt8(show_brush) != last_show_brush) {
        view_bdef = bdef;
        last_scale_factor = scale;
        last_show_brush = UInt8(show_brush);
    }
    refresh_void(kPreviewCategory);
    ghost();
}

// The dab has precedence, so the squeeze flag matters only when show_brush is off.
DabPreviewMode dab_preview_mode() {
    return show_brush ? kPreviewDab : g_bShowSqueezePreview ? kPreviewSqueeze : kPreviewProfile;
}

// Clicks go round from profile to squeeze to dab and back to profile. Squeeze is cleared as the
// dab comes on, so the next click really reaches the profile.
void brush_preview_hit(rect_program_object*, EventRecord*) {
    if (show_brush) {
        show_brush = false;
    } else if (g_bShowSqueezePreview) {
        g_bShowSqueezePreview = false;
        show_brush = true;
    } else {
        g_bShowSqueezePreview = true;
    }
    draw_brush_preview(true);
}

namespace {

// The dab, or the footprint of the squeeze or size range, as the preview's mode chooses.
void draw_preview_picture(UInt32* px, short rows, short columns, Fixed zoom) {
    // Four bytes a pixel in a signed 16-bit number, so a picture may be at most 8191 columns wide.
    const SInt16 rowbytes = SInt16(4 * columns);
    // Dab type 1 is drawn as a dab in all three modes.
    if (show_brush || bdef.dab_type == 1) {
        const double radius = std::isfinite(bdef.radius) ? double(bdef.radius) : 0.0;
        // A product of two 16.16 numbers needs one division by 65536: a radius of 10 at a zoom of
        // 0x8000 gives 327680, that is 5.
        Fixed size = fixed_trunc(double(round_fixed(radius)) * zoom / 65536.0);
        // Flat brushes are drawn at nine tenths of the size, 5 becoming about 4.5.
        if (bdef.is_flat_brush()) size = fixed_trunc(double(round_fixed(0.9)) * size / 65536.0);
        // The drawing call takes a pointer to a pointer, hence the local variable; with no dab
        // built it gets null.
        UInt8* dab = penpic_body.empty() ? nullptr : penpic_body.data();
        display_brush_dab(dab ? &dab : nullptr, size, round_fixed(double(bdef.base_angle)), px, rows, columns,
                          rowbytes);
    } else if (g_bShowSqueezePreview) {
        display_brush_squeeze(px, rows, columns, rowbytes, zoom);
    } else {
        brush_fpu(px, rows, columns, rowbytes, zoom);
    }
}

}  // namespace

void compute_brush_preview_colors(char** picture, short status, UInt32 background, Fixed shade) {
    ghost();
    // The ghost is refreshed for other states too; the picture is drawn for state 2 alone.
    if (status != 2 || !gHooks.picture_pixels) return;
    short rows = 0, columns = 0;
    UInt32* px = gHooks.picture_pixels(picture, &rows, &columns);
    if (!px || rows <= 0 || columns <= 0) return;
    const Fixed zoom = current_zoom();
    // Fills the picture before drawing, with the top byte of each pixel cleared.
    for (int i = 0; i < int(rows) * columns; ++i) px[i] = background & 0x00FFFFFF;
    // The pictures come from the engine; before it starts the preview stays blank.
    if (glbLumivar.bdef) draw_preview_picture(px, rows, columns, zoom);
    // Comes last, so the shade lies over the finished picture.
    if (shade != 0 && gHooks.shade_picture) gHooks.shade_picture(picture, 0, shade);
}

void compute_brush_preview(char** picture, Rect*, short status, bool* changed) {
    // The caller is told that nothing changed, even when the picture has been drawn again.
    if (changed) *changed = false;
    compute_brush_preview_colors(picture, status, 0xFFFFFF, 0x2300);
}

// Lets the user pull out a circle from the centre and makes its radius the largest brush radius.
// It gives 0 if the button is already up or tracking fails at the start, 1 if the drag ends on the
// centre, and otherwise the result of the build.
short brush_size_change(GrafPort* port, Point centre) {
    Point where{0, 0};
    MouseTrackingResult result = kMouseTrackingMouseUp;
    if (!port || TrackMouseLocation(port, &where, &result) != noErr || result == kMouseTrackingMouseUp)
        return 0;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(port);
    // Drawing the same circle a second time in this mode restores what was below it; the loop and
    // the end rely on that to erase.
    PenMode(patXor);
    Pattern gray;
    PenPat(GetQDGlobalsGray(&gray));
    auto circle = [&](short r) {
        // The far edges of a rectangle are not part of it, so one is added: a radius of 3 covers 7
        // pixels, centred on the middle one.
        const Rect box{short(centre.v - r), short(centre.h - r), short(centre.v + r + 1), short(centre.h + r + 1)};
        FrameOval(&box);
    };
    double d = 0;
    short drawn = -1;
    for (;;) {
        d = std::hypot(double(where.h - centre.h), double(where.v - centre.v));
        // Rounds to the nearest pixel and stops at 30000, so the number fits a short.
        const short r = short(std::fmin(std::trunc(d + 0.5), 30000.0));
        // Erases the former circle before drawing the next; −1 marks that none is on the screen
        // yet.
        if (drawn >= 0) circle(drawn);
        circle(r);
        drawn = r;
        if (TrackMouseLocation(port, &where, &result) != noErr || result == kMouseTrackingMouseUp) break;
    }
    // The last tracking call has moved the point once more, to where the button was released.
    d = std::hypot(double(where.h - centre.h), double(where.v - centre.v));
    // The circle must be erased before the pen and the port are put back, while the mode and the
    // pattern are still those it was drawn with.
    if (drawn >= 0) circle(drawn);
    PenNormal();
    SetPort(saved);
    // A distance of 0 gives no size, so the brush keeps the one it has.
    if (d == 0) return 1;
    const Fixed onePixel = gHooks.one_pixel ? gHooks.one_pixel() : 0x10000;
    // Converts the screen distance by the size of one pixel and holds it to 1 to 750: a distance
    // of 40 with 0x8000 gives 20.
    d = std::fmax(1.0, std::fmin(750.0, d * double(onePixel) / 65536.0));
    set_max_radius(long(round_fixed(d)), substitute() != nullptr);
    rec_long_parameter_change(kMaxSizeParameter, radius_fixed(bdef.radius));
    return standard_build_test(true);
}

// Writes the number as a length byte and up to 255 characters, using a stored format when there is
// one. The fallback is not checked, so it must itself take exactly one int.
void whole_number_text(short list, short item, const char* fallback, long value, unsigned char* out) {
    if (!out) return;
    unsigned char stored[256] = {0};
    if (list > 0 && gHooks.index_string) gHooks.index_string(list, item, stored);
    std::string f(reinterpret_cast<const char*>(stored + 1), stored[0]);
    // The format takes one whole number, a field width at most; any other conversion in it is
    // not trusted.
    const size_t at = f.find('%');
    size_t d = at == std::string::npos ? at : at + 1;
    while (d != std::string::npos && d < f.size() && std::isdigit(static_cast<unsigned char>(f[d])))
        ++d;
    // "%d", "%3d" and "%12d" pass; "%123d", "%-3d", a second percent sign or none at all bring in
    // the fallback.
    if (at == std::string::npos || d >= f.size() || d - at > 3 || f[d] != 'd' ||
        f.find('%', d + 1) != std::string::npos)
        f = fallback;
    char text[256];
    // The conversion reads an int, and a long may be wider, so the value is first held to the int
    // range.
    const int n = std::snprintf(text, sizeof text, f.c_str(), int(std::clamp<long>(value, INT_MIN, INT_MAX)));
    // The function returns the length the whole text would have had, which may exceed the buffer;
    // 255 is the most that both the buffer and the length byte can hold. A negative result means
    // failure and gives an empty text.
    out[0] = UInt8(n < 0 ? 0 : n > 255 ? 255 : n);
    std::memcpy(out + 1, text, out[0]);
}

void int_report_proc(long value, unsigned char* out, bool) {
    if (!out) return;
    // (value + 0x8000) >> 16 without the sum overflowing a 32-bit value.
    char text[32];
    // Halves go up: 0x18000, which is 1.5, gives 2, and −0x8000, which is −0.5, gives 0.
    const int n = std::snprintf(text, sizeof text, "%ld", (value >> 16) + ((value & 0xFFFF) >= 0x8000 ? 1 : 0));
    out[0] = UInt8(n < 0 ? 0 : n);
    std::memcpy(out + 1, text, out[0]);
}

void angle_report_proc(long value, unsigned char* out, bool localized) {
    if (!out) return;
    // The factor 3754925 / 65536 is about 57.2956 degrees for a radian: 205887, which is π, comes
    // out as 180. The sum is made in 64 bits before the shift.
    const long degrees = (SInt64(fixed_trunc(double(value) * 3754925.0 / 65536.0)) + 32768) >> 16;
    // List 0 makes whole_number_text skip the lookup, so the text that is not localized takes the
    // plain fallback.
    constexpr short kGeneralMessages = 1, kAngleFormat = 373;
    whole_number_text(localized ? kGeneralMessages : 0, kAngleFormat, "%3d", degrees, out);
    // Shown from its first figure.
    int blanks = 0;
    while (blanks < out[0] && out[1 + blanks] == ' ') ++blanks;
    // The two ranges overlap, so a plain copy would not do: " 45" becomes "45", and the length is
    // shortened to match.
    std::memmove(out + 1, out + 1 + blanks, size_t(out[0] - blanks));
    out[0] = UInt8(out[0] - blanks);
}

// ---- installing

const std::vector<BrushControlOperation>& brush_control_operations() { return gOperations; }
// Adds to the same list that install_brush_controls empties at its start, so an operation added
// earlier than that is lost.
void add_brush_control_operation(const std::string& name, std::type_index type, void (*function)()) {
    gOperations.push_back({name, type, function});
}

void install_brush_controls() {
    make_substitution_sources();
    // Emptied first, so that installing again does not leave each operation in the list twice.
    gOperations.clear();
    std::vector<script_handler> handlers;
    install_sliders(std::make_integer_sequence<int, kSliderCount>(), handlers);
    install_check_boxes(std::make_integer_sequence<int, kCheckBoxCount>(), handlers);
    install_popups(std::make_integer_sequence<int, kPopupCount>(), handlers);
    handlers.push_back(&proc_build);
    handlers.push_back(&proc_v7_direction);
    // Gets the vector to add to, so it has to come before the handlers are handed over below.
    install_media_controls(handlers);
    add_script_handlers(handlers.data(), int(handlers.size()));

    // The plus sign turns the lambda into a plain function pointer, whose exact signature is
    // stored with the name.
    install_operation("set_max_radius_log", +[](long v, bool s) { set_max_radius_log(v, s); });
    install_operation("set_max_radius", +[](long v, bool s) { set_max_radius(v, s); });
    install_operation("size_stuffer", size_stuffer);
    install_operation("size_changeproc", size_changeproc);
    install_operation("size_respond_proc", size_respond_proc);
    // Written by hand because these rows are marked OWN and install_sliders has passed them over.
    install_operation("set_min_radius_fraction", +[](long v) { set_min_radius_fraction(v); });
    install_operation("plus_minus_size_stuffer", plus_minus_size_stuffer);
    install_operation("plus_minus_size_changeproc", plus_minus_size_changeproc);
    install_operation("plus_minus_size_respond_proc", plus_minus_size_respond_proc);
    install_operation("set_radius_log", +[](long v) { set_radius_log(v); });
    install_operation("size_delta_stuffer", size_delta_stuffer);
    install_operation("size_delta_changeproc", size_delta_changeproc);
    install_operation("size_delta_respond_proc", size_delta_respond_proc);
    install_operation("set_brush_opacity", +[](long v, bool s) { set_brush_opacity(v, s); });
    install_operation("opacity_stuffer", opacity_stuffer);
    install_operation("opacity_changeproc", opacity_changeproc);
    install_operation("opacity_respond_proc", opacity_respond_proc);
    install_operation("set_brush_grain", +[](long v, bool s) { set_brush_grain(v, s); });
    install_operation("grain_stuffer", grain_stuffer);
    install_operation("grain_changeproc", grain_changeproc);
    install_operation("grain_respond_proc", grain_respond_proc);
    // The wrapper gives a double where the function gives a float, so the operation must be looked
    // up as one returning double.
    install_operation("get_brush_opacity", +[](bool s) { return double(get_brush_opacity(s)); });
    install_operation("get_brush_grain", +[](bool s) { return double(get_brush_grain(s)); });
    install_operation("compute_brush_preview", compute_brush_preview);
    install_operation("brush_preview_hit", brush_preview_hit);
    // The wrapper drops the build result, so the operation is stored as a procedure that returns
    // nothing.
    install_operation("build_btn_proc", +[] { build_btn_proc(); });
    install_operation("angle_report_proc", angle_report_proc);
    install_operation("enable_disable_rank_direction_slider", enable_disable_rank_direction_slider);
    install_brush_kinds();
    install_method_popups();
    install_color_variability();
}
