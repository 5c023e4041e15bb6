/*
 * Carries the four kinds of disc filter from a dialog or a script token to the pixels, with one
 * table row steering each kind. run_focus finds the target, shows the dialog unless a token is
 * being played, grows the rectangle where a blur can spread, opens the undo entry, filters, and
 * finishes and records only a run that was not stopped. The dialog's callbacks work through
 * file-level pointers and 16.16 slider copies, which disc_filter_settings sets before the dialog
 * runs, so one dialog can be open at a time. proc_focus turns script lines into tokens, and tokens
 * into text, parameters and runs.
 */
#include "effects/filters/FocusEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/SelectionState.h"
#include "effects/filters/DiscFilter.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

float soften_radius = 3.0f, sharpen_radius = 3.0f, sharpen_highlight = 1.0f, sharpen_shadow = 1.0f;
float highpass_radius = 3.0f, motion_radius = 10.0f, motion_angle = 0.0f, motion_thinness = 0.1f;

namespace {

// One kind's constants and parameters.
struct Kind {
    short dialog, token;
    const char* keyword;
    float* radius;
    // b and c go together: record and proc_focus test b alone before they use both, so a row sets
    // both or neither.
    float* b;  // Sharpen's highlight, Motion Blur's angle
    float* c;  // Sharpen's shadow, Motion Blur's thinness
    // These bounds hold script lines and played tokens. The dialog's radius slider has its own
    // range in fill, 1 to 100 for every kind, so a Soften radius of 200 can come from a script but
    // not from the slider.
    float radius_low, radius_high;
};
// Indexed directly by the filter's kind number, so the order of the rows must follow the kDisc
// constants. The pointers lead to the globals above, which makes a change through a row a change
// of the kept parameter.
const Kind kKinds[4] = {
    {70, kFocusSoftenToken, "soften", &soften_radius, nullptr, nullptr, 0.0999f, 200.0f},
    {73, kFocusHighpassToken, "highpass", &highpass_radius, nullptr, nullptr, 1.0f, 100.0f},
    {72, kFocusSharpenToken, "sharpen", &sharpen_radius, &sharpen_highlight, &sharpen_shadow, 1.0f, 100.0f},
    {103, kFocusMotionToken, "motion_blur", &motion_radius, &motion_angle, &motion_thinness, 1.0f, 100.0f},
};
// Both limits lie just outside the sliders' ends, so that a value set in the dialog passes when it
// is read back: the angle slider stops at 205888 / 65536 = 3.14160 and the thinness slider starts
// at 655 / 65536 = 0.009995.
constexpr double kMostAngle = 3.142592653589793;
constexpr float kLeastThinness = 0.0099f;

enum : short { kOK = 1, kPreview = 3, kRadiusItem = 4, kSecondItem = 5, kThirdItem = 6 };
enum : short { kRadiusLabel = 56, kHighlightLabel = 57, kShadowLabel = 58, kAngleLabel = 67, kThinnessLabel = 68 };
enum : short { kRadiusList = 183, kHighlightList = 184, kShadowList = 185, kAngleList = 186, kThinnessList = 187 };

// The open dialog's state.
short lp_kind = 0;
bool lp_use_mask = false;
// The sliders move these 16.16 copies, not the float parameters. The second and third serve two
// kinds: Motion Blur keeps its angle in local_highlight and its thinness in local_shadow.
SInt32 local_radius = 0, local_highlight = 0, local_shadow = 0;
EffectSliderRow gRows[3];
int gRowCount = 0;
bool gSlidersMade = false;
float kept[3] = {0, 0, 0};
// Where the open dialog's parameters live. They are null while no dialog is open, and gB and gC
// also for kinds with a radius only, so every use tests them first.
float* gRadius = nullptr;
float* gB = nullptr;
float* gC = nullptr;

bool preserving() { return effect_services().preserve_transparency && effect_services().preserve_transparency(); }

// Part code 255 makes a control inactive, 0 makes it active again. Without a dialog or an OK
// button nothing happens.
void set_ok_enabled(bool on) {
    DialogRef d = effect_dialog();
    ControlRef ok = nullptr;
    if (d && GetDialogItemAsControl(d, kOK, &ok) == noErr && ok) HiliteControl(ok, on ? 0 : 255);
}

// The preview of the open kind with its current parameters; a refused filter disables OK.
void render_preview(picture* p, const Rect& visible) {
    const float b = gB ? *gB : 0.0f, c = gC ? *gC : 0.0f;
    if (!apply_disc_filter(lp_kind, p, &visible, gRadius ? *gRadius : 1.0f, b, c, lp_use_mask, true))
        set_ok_enabled(false);
}

// Example: a slider copy of 0x18000 becomes 1.5. A parameter the open kind does not have is left
// alone.
void sliders_to_parameters() {
    if (gRadius) *gRadius = float(local_radius / 65536.0);
    if (gB) *gB = float(local_highlight / 65536.0);
    if (gC) *gC = float(local_shadow / 65536.0);
}

// The sliders' change procedure: the preview follows while one is dragged.
void lp_preview_update() {
    // Must come first: render_preview reads the parameters through the pointers and never looks at
    // the slider copies.
    sliders_to_parameters();
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(4);
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    preview_clip_rect(&p, &visible, false);
    if (p) render_preview(p, visible);
    if (ds.set_cursor) ds.set_cursor(-1);
    draw_preview();
}

void fill(DialogRef d) {
    auto row = [](short item, short label, long min, long max, long step, SInt32* copy, bool percent) {
        EffectSliderRow r;
        r.item = item, r.label = label, r.min = min, r.max = max, r.step = step, r.copy = copy;
        r.percent = percent, r.change = lp_preview_update;
        return r;
    };
    // Minimum, maximum and step are in 16.16: the radius runs from 1 to 100 in steps of 0.5, and
    // the percentage rows move by 655, about 0.01.
    gRows[0] = row(kRadiusItem, kRadiusLabel, 0x10000, 0x640000, 0x8000, &local_radius, false);
    gRowCount = 1;
    if (lp_kind == kDiscSharpen) {
        gRows[1] = row(kSecondItem, kHighlightLabel, 0, 0x10000, 655, &local_highlight, true);
        gRows[2] = row(kThirdItem, kShadowLabel, 0, 0x10000, 655, &local_shadow, true);
        gRowCount = 3;
    } else if (lp_kind == kDiscMotionBlur) {
        // The angle is in radians, from 0 to about pi; a step of 1143 is 0.01744, close to one
        // degree.
        gRows[1] = row(kSecondItem, kAngleLabel, 0, 205888, 1143, &local_highlight, false);
        gRows[1].degrees = true;
        gRows[2] = row(kThirdItem, kThinnessLabel, 655, 0x10000, 655, &local_shadow, true);
        gRowCount = 3;
    }
    // The result is kept for the ready callback, since fill itself returns nothing.
    gSlidersMade = effect_make_sliders(d, gRows, gRowCount);
}

bool item(DialogRef d, short hit) {
    if (hit < kRadiusItem || hit > kThirdItem) return false;
    if (!effect_slider_item(d, gRows, gRowCount, hit)) return false;
    sliders_to_parameters();
    // The counterpart of render_preview, which disables OK when the filter refuses its parameters:
    // a handled hit on the radius item is what enables it again.
    if (hit == kRadiusItem) set_ok_enabled(true);
    return true;
}

// The callbacks capture nothing and read the file-level state when they are called.
// disc_filter_settings therefore has to fill that state before it hands the result to
// run_effect_dialog.
EffectDialog dialog_for(short kind) {
    EffectDialog e;
    e.id = kKinds[kind].dialog;
    e.preview_item = kPreview;
    e.fill = fill;
    // Saves the parameters themselves, not the slider copies, so that restore gives back the exact
    // floats without a trip through 16.16.
    e.keep = [] {
        kept[0] = gRadius ? *gRadius : 0, kept[1] = gB ? *gB : 0, kept[2] = gC ? *gC : 0;
    };
    e.restore = [] {
        if (gRadius) *gRadius = kept[0];
        if (gB) *gB = kept[1];
        if (gC) *gC = kept[2];
    };
    e.item = item;
    // Takes the sliders over once more, so that the parameters match them whether or not a preview
    // was drawn after the last move.
    e.accept = [](DialogRef) {
        sliders_to_parameters();
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool) { render_preview(p, visible); };
    e.closing = [](DialogRef) { effect_dispose_sliders(gRows, gRowCount); };
    e.modmask = (kind == kDiscSoften || kind == kDiscMotionBlur) && !preserving();
    e.ready = [] { return gSlidersMade; };
    return e;
}

// To 16.16 with the nearest value taken: 0.01 gives 655.36 + 0.5, cut to 655. The added half
// rounds correctly for values from 0 up, which is what the parameters hold.
SInt32 fixed_of(float v) { return SInt32(std::trunc(double(v) * 65536.0 + 0.5)); }

void record(short kind) {
    const Kind& k = kKinds[kind];
    const token_writer w{nullptr};
    // The length is 8 more than the bytes of values that follow: one float makes 12, three make
    // 20. proc_focus refuses to read a token whose length differs, so both places must change
    // together.
    w.header(k.token, k.b ? 20 : 12);
    w.put(k.radius, 4, kElementFraction);
    if (k.b) {
        w.put(k.b, 4, kElementFraction);
        w.put(k.c, 4, kElementFraction);
    }
}

void recorder(short kind) {
    switch (kind) {
        case kDiscSoften: rec_soften(); break;
        case kDiscHighpass: rec_highpass(); break;
        case kDiscSharpen: rec_sharpen(); break;
        default: rec_motion_blur(); break;
    }
}

void run_focus(short kind, bool played_back) {
    const Kind& k = kKinds[kind];
    EffectRun run;
    if (!effect_target(run, played_back)) return;
    bool masked = run.masked;
    // On a layer, Motion Blur goes by the selection alone, whatever effect_target found.
    if (kind == kDiscMotionBlur && run.to_layer) masked = is_selection(run.doc, nullptr);
    // A cancelled dialog leaves here, before the undo entry is opened or a pixel changed.
    if (!played_back && !disc_filter_settings(run.target, &run.rect, kind, k.radius, k.b, k.c, masked)) return;
    bool channel = false, mask_byte = false;
    effect_mask_targets(run.doc, &channel, &mask_byte);
    layer* l = run.to_layer ? dynamic_cast<layer*>(run.target) : nullptr;
    bool spreads = false;
    if (kind == kDiscMotionBlur) {
        spreads = l != nullptr;
    } else if (kind == kDiscSoften && l) {
        // Soften can reach past the layer's pixels only when it changes the transparency: with the
        // colours, or alone when the mask byte is the target. A selection confines the result, so
        // no growth is needed then.
        const bool transparency = l->layer_flags[kLayerOwnMaskUsed] && !channel && !mask_byte && !preserving();
        spreads = (transparency || mask_byte) && !is_selection(run.doc, nullptr);
    }
    if (spreads) {
        // What spreads past the layer's pixels is saved for Undo and redrawn too.
        const float radius = std::isfinite(*k.radius) ? std::clamp(*k.radius, 0.0f, 2000.0f) : 0.0f;
        // Rounded up to whole pixels: a radius of 2.5 grows the run by 3. This has to precede
        // effect_open_undo, which takes the run as it then stands.
        effect_grow_layer_run(run, long(std::ceil(radius)));
    }
    // Cleared so that a stop left over from earlier work is not taken for a stop of this run.
    aborted = false;
    effect_open_undo(run, k.token, !run.to_layer);
    const float b = k.b ? *k.b : 0.0f, c = k.c ? *k.c : 0.0f;
    if (!apply_disc_filter(kind, run.target, &run.rect, *k.radius, b, c, masked, false)) return;
    if (aborted) {
        aborted = false;
        return;
    }
    effect_finish(run, nullptr);
    // Reached only after a complete run, so neither a refused nor a stopped filter is recorded.
    recorder(kind);
}

}  // namespace

bool disc_filter_settings(picture* target, const Rect* rect, short kind, float* radius, float* b, float* c,
                          bool masked) {
    // The kind indexes kKinds in dialog_for, so anything outside 0 to 3 is turned away before any
    // state is touched.
    if (kind < 0 || kind > 3 || !target || !rect || !radius) return false;
    lp_kind = kind;
    lp_use_mask = masked;
    gRadius = radius;
    // Soften and High Pass get null here even if the caller passed pointers, which keeps the
    // callbacks from writing through them.
    gB = kind == kDiscSharpen || kind == kDiscMotionBlur ? b : nullptr;
    gC = kind == kDiscSharpen || kind == kDiscMotionBlur ? c : nullptr;
    local_radius = fixed_of(*radius);
    local_highlight = gB ? fixed_of(*gB) : 0;
    local_shadow = gC ? fixed_of(*gC) : 0;
    EffectRun run;
    run.doc = canvas::main_buffer;
    run.target = target;
    run.rect = *rect;
    run.masked = masked;
    const EffectDialog spec = dialog_for(kind);
    const bool ok = run_effect_dialog(spec, run);
    // The pointers belong to the caller. With them cleared, a late call of a callback finds null
    // and writes no parameter.
    gRadius = gB = gC = nullptr;
    gRowCount = 0;
    return ok;
}

void do_soften(bool played_back) { run_focus(kDiscSoften, played_back); }
void do_sharpen(bool played_back) { run_focus(kDiscSharpen, played_back); }
void do_highpass(bool played_back) { run_focus(kDiscHighpass, played_back); }
void do_motion_blur(bool played_back) { run_focus(kDiscMotionBlur, played_back); }

void rec_soften() { record(kDiscSoften); }
void rec_sharpen() { record(kDiscSharpen); }
void rec_highpass() { record(kDiscHighpass); }
void rec_motion_blur() { record(kDiscMotionBlur); }

namespace {

// A value from a token or a line held to the text form's range; no number at all becomes the
// lowest.
float held(float v, double low, double high) {
    // Infinity and NaN are caught first because a clamp lets NaN through: its comparisons are all
    // false. For a range of 1 to 100, 250 becomes 100 and NaN becomes 1.
    return std::isfinite(v) ? float(std::clamp(double(v), low, high)) : float(low);
}

bool proc_focus(short kind, short mode, session_channel* c, token_header* h, char** text, script_handler self) {
    const Kind& k = kKinds[kind];
    const SInt32 length = k.b ? 20 : 12;
    float v[3] = {0, 0, 0};
    const int fields = k.b ? 3 : 1;
    auto read = [&] {
        // The length is checked before any value is read, so a token of the other size is never
        // taken apart as this kind.
        if (!h || h->length != length) return token_has_data(nullptr, 0);
        for (int i = 0; i < fields; ++i)
            if (session_get_bytes(c, reinterpret_cast<char*>(&v[i]), 4, kElementFraction) != 0) return false;
        return true;
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword(k.keyword, self);
            register_token(k.token, self, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            double r = 0, b = 0, cc = 0;
            // The words are read in a fixed order, radius first, and each must be there and in
            // range.
            if (!text || !kw_double(text, "radius", &r, k.radius_low, k.radius_high)) return false;
            if (kind == kDiscSharpen &&
                (!kw_double(text, "highlight", &b, 0, 1) || !kw_double(text, "shadow", &cc, 0, 1)))
                return false;
            if (kind == kDiscMotionBlur &&
                (!kw_double(text, "angle", &b, 0, kMostAngle) || !kw_double(text, "thinness", &cc, kLeastThinness, 1)))
                return false;
            if (!assure_eol(text)) return false;
            // Writing starts only once the whole line has been accepted, so a faulty line leaves
            // no partial token behind.
            const token_writer w{c};
            w.header(k.token, length);
            const float out[3] = {float(r), float(b), float(cc)};
            // Kinds with a radius only write the first value; the two zeros after it stay out of
            // the token.
            for (int i = 0; i < fields; ++i) w.put(&out[i], 4, kElementFraction);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[200];
            if (kind == kDiscSharpen)
                std::snprintf(line, sizeof line, "sharpen radius %10.5f highlight %10.5f shadow %10.5f\n", double(v[0]),
                              double(v[1]), double(v[2]));
            else if (kind == kDiscMotionBlur)
                std::snprintf(line, sizeof line, "motion_blur radius %10.5f angle %10.5f thinness %10.5f\n",
                              double(v[0]), double(v[1]), double(v[2]));
            else
                std::snprintf(line, sizeof line, "%s radius %10.5f\n", k.keyword, double(v[0]));
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read()) return false;
            *k.radius = held(v[0], k.radius_low, k.radius_high);
            if (kind == kDiscSharpen) {
                sharpen_highlight = held(v[1], 0, 1);
                sharpen_shadow = held(v[2], 0, 1);
            } else if (kind == kDiscMotionBlur) {
                motion_angle = held(v[1], 0, kMostAngle);
                // A thinness of 0 or below (or none) would make no ellipse at all.
                motion_thinness = v[2] > 0 ? held(v[2], kLeastThinness, 1) : kLeastThinness;
            }
            // The parameters are set before this call, since run_focus takes its values from them
            // and, when played back, shows no dialog.
            run_focus(kind, true);
            return true;
        }
        case kScriptListElements: {
            if (!h) return false;
            // The radius is read only to move on to the next value; the kept parameter stays as it
            // is.
            float scratch = 0;
            // Each control is added before its value is read, because the session offset then
            // still points at that value. Swapping the two would tie the control to the bytes
            // after it.
            add_sl_slider_float(kRadiusList, get_session_offset(c), 1, 100, 0.5f, 3);
            if (session_get_bytes(c, reinterpret_cast<char*>(&scratch), 4, kElementFraction) != 0) return false;
            if (!k.b) return true;
            const bool sharpen = kind == kDiscSharpen;
            add_sl_slider_float(sharpen ? kHighlightList : kAngleList, get_session_offset(c), 0,
                                sharpen ? 1.0f : 3.1415927f, sharpen ? 0.01f : 0.017453292f, sharpen ? 0 : 5);
            if (session_get_bytes(c, reinterpret_cast<char*>(k.b), 4, kElementFraction) != 0) return false;
            add_sl_slider_float(sharpen ? kShadowList : kThinnessList, get_session_offset(c), sharpen ? 0.0f : 0.01f,
                                1, 0.01f, 0);
            if (session_get_bytes(c, reinterpret_cast<char*>(k.c), 4, kElementFraction) != 0) return false;
            // The listed values become the parameters: they are held to what a dialog can take.
            *k.b = held(*k.b, 0, sharpen ? 1.0 : kMostAngle);
            *k.c = *k.c > 0 ? held(*k.c, sharpen ? 0.0 : kLeastThinness, 1) : (sharpen ? 0.0f : kLeastThinness);
            return true;
        }
        default:
            return true;
    }
}

}  // namespace

// Each handler passes itself on, so that registration ties the keyword and the token to this
// function and not to the shared proc_focus.
bool proc_soften(short mode, session_channel* c, token_header* h, char** text, bool) {
    return proc_focus(kDiscSoften, mode, c, h, text, proc_soften);
}
bool proc_sharpen(short mode, session_channel* c, token_header* h, char** text, bool) {
    return proc_focus(kDiscSharpen, mode, c, h, text, proc_sharpen);
}
bool proc_highpass(short mode, session_channel* c, token_header* h, char** text, bool) {
    return proc_focus(kDiscHighpass, mode, c, h, text, proc_highpass);
}
bool proc_motion_blur(short mode, session_channel* c, token_header* h, char** text, bool) {
    return proc_focus(kDiscMotionBlur, mode, c, h, text, proc_motion_blur);
}

void install_focus_effects() {
    // Static, so the array outlives the call; the count passed below must equal its length.
    static const script_handler handlers[] = {proc_motion_blur, proc_sharpen, proc_soften, proc_highpass};
    add_script_handlers(handlers, 4);
}
