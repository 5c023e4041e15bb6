/*
 * Keeps the text controls' values in text_settings and carries them both ways: from the controls
 * to the active text layer, and from a text layer back to the controls. A change to the layer
 * opens an undo record, sets the value on the CText, redraws the old and new bounds together, then
 * marks the document changed and records the command. Sliders split this over a drag:
 * text_slider_set stores the value, text_slider_drag applies it live, and text_slider_release
 * applies it finally and records it. The settings_for value steers the look controls to the text
 * (0) or its shadow (1), so it has to be right before they are applied. Values are stored and
 * shown even when no text layer is active.
 */
#include "editing/text/TextSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/text/CText.h"
#include "editing/text/FontMenu.h"
#include "editing/text/TextRecorders.h"
#include "editing/text/TextScripts.h"
#include "platform/resources/Resources.h"

text_settings_values text_settings;

namespace {

// A copy of the installed hooks; an empty hook is skipped by the helpers below, so settings can
// change before any controls exist.
TextControls g_controls;

// Settings hold 16.16 fixed-point numbers while CText takes floats: 98304 / 65536 is 1.5.
constexpr float kFixedOne = 65536.0f;
float to_float(long v) { return float(v) / kFixedOne; }
// The half added before the cast rounds positive values to the nearest unit, and the clamp keeps
// the result within 32 bits, since converting an out-of-range double to an integer is undefined.
// So 1.5 gives 98304.5, which is cut to 98304.
Fixed to_fixed(float v) { return Fixed(std::clamp(double(v) * 65536.0 + 0.5, -2147483648.0, 2147483647.0)); }

void show_fixed(short category, long v, bool flag = false) {
    if (g_controls.show_fixed) g_controls.show_fixed(category, v, flag);
}
void show_short(short category, short v, bool flag = false) {
    if (g_controls.show_short) g_controls.show_short(category, v, flag);
}
void show_bool(short category, bool v) {
    if (g_controls.show_bool) g_controls.show_bool(category, v, false);
}
void enable(short category, bool on) {
    if (g_controls.enable) g_controls.enable(category, on);
}
void refresh(short category) {
    if (g_controls.refresh) g_controls.refresh(category);
}

Vector2D shadow_offset(const CText* t) {
    Vector2D o;
    t->GetShadowOffset(o);
    return o;
}
// The shadow's place is kept in whole pixels, as the layer adjuster's drag keeps it.
bool move_shadow(CText* t, float x, float y) {
    // Halves round away from zero, so 4.5 becomes 5, and the clamp comes before the cast so that a
    // far offset stops at the end of the short range instead of wrapping.
    const auto whole = [](float v) {
        return short(std::clamp(std::round(double(v)), -32768.0, 32767.0));
    };
    // Point takes the vertical coordinate first, hence y before x.
    return t->SetShadowPosition(Point{whole(y), whole(x)});
}

// The slider attributes: their value, update category and the text object's value for the
// text (and for the shadow where it has one of its own).
struct SliderRow {
    Fixed* value;
    short category;
    bool (*text)(CText*, float);
    // Null where text and shadow share one value, as with point size; apply_slider then uses the
    // text setter whatever settings_for says.
    bool (*shadow)(CText*, float);
    // Reads back what the setters wrote, so that a release can tell whether anything would change.
    // The flag picks the shadow's value and is ignored in rows without a shadow setter.
    float (*get)(const CText*, bool shadow);
};
// Indexed directly by TextSlider, so the rows must stay in that enum's order; a misplaced row
// would send one slider's value to another's setter.
const SliderRow kSliders[kTextSliderCount] = {
    {&text_settings.point_size, kTextPointSizeCategory,
     [](CText* t, float v) { return t->SetPointSize(v); }, nullptr,
     [](const CText* t, bool) { return t->GetPointSize(); }},
    {&text_settings.tracking, kTextTrackingCategory,
     [](CText* t, float v) { return t->SetTracking(v); }, nullptr,
     [](const CText* t, bool) { return t->GetTracking(); }},
    {&text_settings.leading, kTextLeadingCategory,
     [](CText* t, float v) { return t->SetLeading(v); }, nullptr,
     [](const CText* t, bool) { return t->GetLeading(); }},
    {&text_settings.opacity, kTextOpacityCategory,
     [](CText* t, float v) { return t->SetOpacity(v); },
     [](CText* t, float v) { return t->SetShadowOpacity(v); },
     [](const CText* t, bool sh) { return sh ? t->GetShadowOpacity() : t->GetOpacity(); }},
    {&text_settings.blur, kTextBlurCategory,
     [](CText* t, float v) { return t->SetBlurAmplitude(v); },
     [](CText* t, float v) { return t->SetShadowBlurAmplitude(v); },
     [](const CText* t, bool sh) { return sh ? t->GetShadowBlurAmplitude() : t->GetBlurAmplitude(); }},
    {&text_settings.blur_direction, kTextBlurDirectionCategory,
     [](CText* t, float v) { return t->SetMotionDirection(v); },
     [](CText* t, float v) { return t->SetShadowMotionDirection(v); },
     [](const CText* t, bool sh) { return sh ? t->GetShadowMotionDirection() : t->GetMotionDirection(); }},
    {&text_settings.curve_centering, kTextCurveCenteringCategory,
     [](CText* t, float v) {
         // The old position has to be read before the set, because the answer is worked out here
         // and not taken from SetTextPos.
         const bool changed = t->curve.GetTextPos() != v;
         t->curve.SetTextPos(v);
         return changed;
     },
     nullptr, [](const CText* t, bool) { return t->curve.GetTextPos(); }},
    {&text_settings.shadow_x, kTextShadowXCategory,
     [](CText* t, float v) { return move_shadow(t, v, shadow_offset(t).y); }, nullptr,
     [](const CText* t, bool) { return shadow_offset(t).x; }},
    {&text_settings.shadow_y, kTextShadowYCategory,
     [](CText* t, float v) { return move_shadow(t, shadow_offset(t).x, v); }, nullptr,
     [](const CText* t, bool) { return shadow_offset(t).y; }},
};
// True from the first drag step that reaches a text layer until the release; it means the undo
// record for this drag has already been asked for, so later steps open no more.
bool g_dragging[kTextSliderCount] = {};
// The same mark for colour, shared by the text colour and the shadow colour.
bool g_colour_dragging = false;

// The value goes to the text, or to its shadow while the controls edit the shadow.
void apply_slider(CText* t, TextSlider s) {
    // A row with a shadow setter does nothing when settings_for is neither 0 nor 1.
    const SliderRow& r = kSliders[s];
    const float v = to_float(*r.value);
    if (!r.shadow || text_settings.settings_for == 0)
        r.text(t, v);
    else if (text_settings.settings_for == 1)
        r.shadow(t, v);
}

// The layer over the union of where it was and where it is now, three screen pixels round
// (in whole document pixels, however far the window is zoomed out): drawn at once while a
// control is dragged, otherwise left to the window's next redraw.
enum class Redraw { now, later };
// The caller must measure the old bounds before it changes the text; once the change is made they
// can't be recovered, and pixels outside the new shape would stay on screen.
void draw_change(text_cruiser* layer, const DTBounds& before, Redraw when = Redraw::now) {
    if (!layer || !layer->text) return;
    CText* t = layer->text;
    // Brought up to date before the new display bounds are read, so the union covers the text as
    // it now stands.
    t->UpdateFloaterBounds();
    DTBounds b = before, after;
    t->GetDisplayBounds(after);
    b.Add(after);
    double margin = 3;
    if (const CanvasTransforms* w = t->GetWindowTransforms()) {
        // The margin is three screen pixels turned into document pixels and rounded up: at scale
        // 0.25 it is 3 / 0.25 = 12, at scale 2 it is 1.5 rounded up to 2. Without window
        // transforms, or with a scale that is zero or not finite, it stays 3.
        const double scale = double(w->picture_to_window.GetScale()) / 65536.0;
        if (scale > 0 && std::isfinite(scale)) margin = std::min(std::ceil(3.0 / scale), 32767.0);
    }
    // A negative inset grows the rectangle on every side.
    b.Inset(-float(margin), -float(margin));
    if (when == Redraw::now)
        t->DrawBounds(b);
    else
        t->InvalBounds(b);
}

// One change applied to the current layer: undo record, value, redraw, recording.
template <class F>
void apply(F set) {
    // Used by the controls that change in one step, with no drag. With no active text layer it
    // does nothing, so callers store and show their setting before calling it.
    canvas* doc;
    text_cruiser* layer;
    if (!text_layer_active(doc, layer)) return;
    // Has to come before set runs, so that the record is made while the text still has its old
    // values.
    open_text_settings_undo(layer);
    DTBounds before;
    layer->text->GetDisplayBounds(before);
    set(layer->text);
    draw_change(layer, before);
    finish_text_settings_change(layer, true);
}

constexpr short kAngleFormatList = 400, kAngleFormatIndex = 106;

// The angle indicator beside its label, in whole degrees, written with the program's angle
// format (its one "%d" the number; "%d°" when the strings have none).
void show_angle(double degrees, bool flag) {
    // Rounds to the nearest degree, then limits to 0 to 359 without wrapping: 44.6 shows as 45,
    // while 359.6 rounds to 360 and shows as 359. The first clamp keeps the conversion to long in
    // range.
    long whole = long(std::floor(std::clamp(degrees, -1e6, 1e6) + 0.5));
    whole = std::clamp(whole, 0L, 359L);
    Str255 format{0};
    GetIndString(format, kAngleFormatList, kAngleFormatIndex);
    // GetIndString fills a Pascal string, whose first byte is the length and whose text starts at
    // the second.
    std::string text(reinterpret_cast<const char*>(format + 1), format[0]);
    size_t at = text.find("%d");
    // The fallback ends in the UTF-8 bytes of the degree sign; at is reset to 0 because its "%d"
    // stands at the start.
    if (at == std::string::npos) text = "%d\xC2\xB0", at = 0;
    text.replace(at, 2, std::to_string(whole));
    unsigned char p[256];
    // One length byte can count at most 255 characters, which with that byte exactly fills the
    // 256-byte buffer.
    p[0] = UInt8(std::min<size_t>(text.size(), 255));
    std::copy(text.begin(), text.begin() + p[0], p + 1);
    if (g_controls.show_text) g_controls.show_text(kTextAngleCategory, p, flag);
}

}  // namespace

// The hooks are copied, so the caller's structure need not outlive the call; null clears them all.
void install_text_controls(const TextControls* c) { g_controls = c ? *c : TextControls{}; }
const TextControls& text_controls() { return g_controls; }

// Must be called before the text is changed. Returns false, with nothing added, when there is no
// text or the undo can't be started; the callers here carry on with the change either way.
bool open_text_settings_undo(text_cruiser* layer) {
    if (!layer || !layer->text) return false;
    // A text that has no canvas of its own yet falls back to the main document.
    canvas* doc = layer->text->GetCanvas() ? layer->text->GetCanvas() : canvas::main_buffer;
    if (!init_operations_undo(kTextParameterChangeToken, doc)) return false;
    add_undo_text_parameters(layer);
    done_with_undo();
    return true;
}

// The closing half of a change. The document is marked changed even when record is false, which
// leaves out only the script recording.
void finish_text_settings_change(text_cruiser* layer, bool record) {
    if (!layer || !layer->text) return;
    if (canvas* doc = layer->text->GetCanvas()) doc->changed = true;
    if (record) rec_text_parameter_change(layer);
}

// Stores and shows the value without touching any layer; the text follows at the next
// text_slider_drag or text_slider_release.
void text_slider_set(TextSlider s, long value) {
    if (s < 0 || s >= kTextSliderCount) return;
    *kSliders[s].value = Fixed(value);
    show_fixed(kSliders[s].category, value);
}

// One step of a live drag, using the value already stored by text_slider_set. It redraws at once
// but neither marks the document changed nor records a command; the release does that once for the
// whole drag.
void text_slider_drag(TextSlider s) {
    if (s < 0 || s >= kTextSliderCount) return;
    show_fixed(kSliders[s].category, *kSliders[s].value, true);
    canvas* doc;
    text_cruiser* layer;
    if (!text_layer_active(doc, layer)) return;
    // Only the first step opens a record, so a drag of fifty steps is undone in one go, back to
    // the value before it began.
    if (!g_dragging[s]) {
        open_text_settings_undo(layer);
        g_dragging[s] = true;
    }
    DTBounds before;
    layer->text->GetDisplayBounds(before);
    apply_slider(layer->text, s);
    draw_change(layer, before);
}

void text_slider_release(TextSlider s) {
    if (s < 0 || s >= kTextSliderCount) return;
    canvas* doc;
    text_cruiser* layer;
    if (!text_layer_active(doc, layer)) {
        // Cleared even with no layer to change, or the next drag would take its undo record as
        // already open.
        g_dragging[s] = false;
        return;
    }
    if (!g_dragging[s]) {
        // A release that changes nothing (a readout committed again as its field loses the
        // focus) is no step of its own.
        const SliderRow& r = kSliders[s];
        // Picks the same side as apply_slider will, so the comparison is made with the value about
        // to be replaced.
        const bool shadow = r.shadow && text_settings.settings_for == 1;
        // Tested only when there was no drag: after one, the text already holds the slider's
        // value, and this test would drop the recording of a real change.
        if (r.get(layer->text, shadow) == to_float(*r.value)) return;
        // A click without a drag, or a typed value, opens its record here.
        open_text_settings_undo(layer);
    }
    DTBounds before;
    layer->text->GetDisplayBounds(before);
    apply_slider(layer->text, s);
    g_dragging[s] = false;
    draw_change(layer, before, Redraw::later);
    finish_text_settings_change(layer, true);
}

// Hands out the stored value itself for the caller to write through, or null for a slider out of
// range. Ending the drag here makes the next release compare the value and open its own undo
// record.
Fixed* text_slider_stuffed(TextSlider s) {
    if (s < 0 || s >= kTextSliderCount) return nullptr;
    g_dragging[s] = false;
    return kSliders[s].value;
}

void set_text_align(short a) {
    text_settings.align = a;
    // The control counts the other way from the setting: alignment 0 is shown as 2, and 1 as 1.
    show_short(kTextAlignCategory, short(2 - a));
    apply([a](CText* t) { t->SetJustification(static_cast<signed char>(a)); });
}

void set_text_composite_method(short m) {
    text_settings.composite_method = m;
    show_short(kTextCompositeCategory, m);
    apply([m](CText* t) {
        // Read when the change is applied, so the method goes to whichever part the controls edit
        // at that moment.
        if (text_settings.settings_for == 0)
            t->SetCompositeMethod(m);
        else if (text_settings.settings_for == 1)
            t->SetShadowCompositeMethod(m);
    });
}

void set_text_curve_style(short s) {
    text_settings.curve_style = s;
    // Centring is enabled only while a curve style is chosen; style 0 turns the control off.
    enable(kTextCurveCenteringCategory, s != 0);
    show_short(kTextCurveStyleCategory, s);
    apply([s](CText* t) { t->SetCurveMode(static_cast<signed char>(s)); });
}

// The first argument is ignored. The direction control follows the switch even with no text layer,
// but the switch itself is shown from inside the change and so needs an active one.
void text_directional_blur_changeproc(short, bool on) {
    text_settings.directional_blur = on;
    enable(kTextBlurDirectionCategory, on);
    apply([on](CText* t) {
        if (text_settings.settings_for == 0)
            t->SetBlurMethod(on ? 1 : 0);
        else if (text_settings.settings_for == 1)
            t->SetShadowBlurMethod(on ? 1 : 0);
        show_bool(kTextDirectionalBlurCategory, on);
    });
}

// Controls show 1 for state 1 and 2 for state 0.
void set_text_shadow_state(short s) {
    text_settings.shadow_state = s;
    show_short(kTextShadowStateCategory, short(2 - s));
    apply([s](CText* t) {
        // Turning the shadow on points the controls at it; turning it off, back at the text.
        if (t->GetShadowMethod() == 0 && s != 0)
            set_text_settings_for(1);
        else if (t->GetShadowMethod() != 0 && s == 0)
            set_text_settings_for(0);
        // Comes after the tests above, which compare the text's old shadow method with the new
        // state. Set earlier, the two would agree and the controls would never move between text
        // and shadow.
        t->SetShadowMethod(static_cast<signed char>(s));
    });
}

namespace {

// The part of the controls that differs between the text and its shadow.
void load_text_or_shadow(CText* t) {
    if (text_settings.settings_for == 0) {
        text_settings.opacity = to_fixed(t->GetOpacity());
        text_settings.blur = to_fixed(t->GetBlurAmplitude());
        text_settings.blur_direction = to_fixed(t->GetMotionDirection());
        text_settings.composite_method = t->GetCompositeMethod();
        text_settings.directional_blur = t->GetBlurMethod() != 0;
    } else if (text_settings.settings_for == 1) {
        text_settings.opacity = to_fixed(t->GetShadowOpacity());
        text_settings.blur = to_fixed(t->GetShadowBlurAmplitude());
        text_settings.blur_direction = to_fixed(t->GetShadowMotionDirection());
        text_settings.composite_method = t->GetShadowCompositeMethod();
        text_settings.directional_blur = t->GetShadowBlurMethod() != 0;
    }
    show_fixed(kTextOpacityCategory, text_settings.opacity);
    show_fixed(kTextBlurCategory, text_settings.blur);
    show_fixed(kTextBlurDirectionCategory, text_settings.blur_direction);
    enable(kTextBlurDirectionCategory, text_settings.directional_blur);
    show_short(kTextCompositeCategory, text_settings.composite_method);
    show_bool(kTextDirectionalBlurCategory, text_settings.directional_blur);
    refresh(kTextColorSelectorCategory);
}

}  // namespace

// Switching sides reloads the look controls from the layer, so they never show the text's opacity
// or blur as if it were the shadow's. The control shows 1 for the text (0) and 0 for the shadow
// (1).
void set_text_settings_for(short v) {
    const short previous = text_settings.settings_for;
    text_settings.settings_for = v;
    show_short(kTextSettingsForCategory, short(1 - v));
    canvas* doc = canvas::main_buffer;
    // Choosing the same side again reloads nothing. The kind is checked before the static_cast
    // below, which does no check of its own.
    if (v == previous || !doc || !doc->floating_picture ||
        doc->floating_picture->kind != kCruiserText)
        return;
    if (CText* t = static_cast<text_cruiser*>(doc->floating_picture)->text) load_text_or_shadow(t);
}

short GetTextSettingsFor() { return text_settings.settings_for; }

void show_text_choices() {
    // The fields show their values before any text is loaded into them.
    for (const SliderRow& r : kSliders) show_fixed(r.category, *r.value);
    show_short(kTextSettingsForCategory, short(1 - text_settings.settings_for));
    show_short(kTextShadowStateCategory, short(2 - text_settings.shadow_state));
    show_short(kTextAlignCategory, short(2 - text_settings.align));
    show_short(kTextCurveStyleCategory, text_settings.curve_style);
    enable(kTextCurveCenteringCategory, text_settings.curve_style != 0);
    show_bool(kTextDirectionalBlurCategory, text_settings.directional_blur);
    enable(kTextBlurDirectionCategory, text_settings.directional_blur);
    // A new text stands upright: the label never shows bare.
    show_angle(0, false);
}

float get_current_point_size() { return to_float(text_settings.point_size); }

// Loads a layer's text into the controls without changing the text, so no undo record is opened
// and nothing is recorded. A null layer, or one of another kind, leaves the controls as they were.
void update_text_state(cruiser* c) {
    // Any layer the palette makes active comes here: only a text layer's object is read.
    auto* layer = c && c->kind == kCruiserText ? dynamic_cast<text_cruiser*>(c) : nullptr;
    CText* t = layer ? layer->text : nullptr;
    if (!t) return;
    change_font(t->GetFont());
    text_settings.point_size = to_fixed(t->GetPointSize());
    text_settings.tracking = to_fixed(t->GetTracking());
    text_settings.leading = to_fixed(t->GetLeading());
    show_fixed(kTextPointSizeCategory, text_settings.point_size);
    show_fixed(kTextTrackingCategory, text_settings.tracking);
    show_fixed(kTextLeadingCategory, text_settings.leading);
    const Vector2D shadow = shadow_offset(t);
    text_settings.shadow_x = to_fixed(shadow.x);
    text_settings.shadow_y = to_fixed(shadow.y);
    show_fixed(kTextShadowXCategory, text_settings.shadow_x);
    show_fixed(kTextShadowYCategory, text_settings.shadow_y);
    // The top byte is dropped, leaving the 24 colour bits that text_shadow_color_change compares.
    text_settings.shadow_colour = t->GetShadowFill()->Get() & 0xFFFFFFu;
    refresh(kTextShadowColorCategory);
    // Loads the text's or the shadow's look, according to the side settings_for already names;
    // changing layers does not change the side.
    load_text_or_shadow(t);
    text_settings.align = t->GetJustification();
    show_short(kTextAlignCategory, short(2 - text_settings.align));
    text_settings.curve_style = t->GetCurveMode();
    show_short(kTextCurveStyleCategory, text_settings.curve_style);
    enable(kTextCurveCenteringCategory, text_settings.curve_style != 0);
    text_settings.shadow_state = t->GetShadowMethod();
    show_text_choices();
    // Must follow show_text_choices, which sets the angle label to 0. This then writes the active
    // layer's real angle over it.
    text_angle_update_proc(true);
}

// Brings the control into line after the size was changed on the text itself; the text is only
// read.
void update_text_point_size(text_cruiser* layer) {
    if (!layer || !layer->text) return;
    text_settings.point_size = to_fixed(layer->text->GetPointSize());
    show_fixed(kTextPointSizeCategory, text_settings.point_size, true);
}

void text_angle_update_proc(bool flag) {
    canvas* doc;
    text_cruiser* layer;
    if (!text_layer_active(doc, layer)) return;
    // The text keeps its angle in radians: pi / 2 becomes 90.
    show_angle(double(layer->text->GetAngle()) * 180.0 / M_PI, flag);
}

namespace {

// Colour goes to the text only if its layer is active and selected and its own mask is not the
// selected one. On true, layer is set for the caller; on false it must not be relied on.
bool colour_editable(text_cruiser*& layer) {
    canvas* doc;
    if (!text_layer_active(doc, layer) || !layer->selected) return false;
    return !(layer->mask && doc->selected_mask && doc->selected_mask->mask == layer->mask);
}

}  // namespace

void text_color_change(bool dragging) {
    // While the controls edit the shadow the main colour is the shadow's.
    if (text_settings.settings_for == 1) {
        // The shadow takes its colour only at the end of a drag, so it doesn't follow the
        // intermediate colours.
        if (!dragging && g_controls.main_colour) text_shadow_color_change(g_controls.main_colour());
        return;
    }
    text_cruiser* layer;
    if (!colour_editable(layer) || !g_controls.main_colour) return;
    // One undo record serves the whole colour drag; a single click gets its record here too.
    if (!g_colour_dragging) {
        open_text_settings_undo(layer);
        g_colour_dragging = true;
    }
    DTBounds before;
    layer->text->GetDisplayBounds(before);
    CPixel c{0};
    c.Put(g_controls.main_colour() & 0xFFFFFFu);
    layer->text->ColorChange(c);
    draw_change(layer, before, dragging ? Redraw::now : Redraw::later);
    if (!dragging) {
        g_colour_dragging = false;
        finish_text_settings_change(layer, true);
    }
    refresh(kTextColorSelectorCategory);
}

// The colour is stored and its control refreshed first, so the choice is kept for later text even
// when no layer can take it.
void text_shadow_color_change(UInt32 colour) {
    text_settings.shadow_colour = colour & 0xFFFFFFu;
    refresh(kTextShadowColorCategory);
    text_cruiser* layer;
    if (!colour_editable(layer)) return;
    // Choosing the colour the shadow already has makes no undo step and no recording.
    if ((layer->text->GetShadowFill()->Get() & 0xFFFFFFu) == text_settings.shadow_colour) return;
    if (!g_colour_dragging) open_text_settings_undo(layer);
    DTBounds before;
    layer->text->GetDisplayBounds(before);
    CPixel c{0};
    c.Put(colour & 0xFFFFFFu);
    layer->text->ShadowColorChange(c);
    draw_change(layer, before, Redraw::later);
    g_colour_dragging = false;
    finish_text_settings_change(layer, true);
    refresh(kTextColorSelectorCategory);
}

UInt32 text_shadow_colour() { return text_settings.shadow_colour; }

// Scales size and centre together, so the text keeps its place in a resized picture: with factor
// 2, size 24 at (100, 50) becomes 48 at (200, 100). A factor that is zero, negative or not finite
// is refused before anything changes.
void resize_text(text_cruiser* layer, float factor) {
    if (!layer || !layer->text || !std::isfinite(factor) || factor <= 0) return;
    // Added without starting or finishing an undo, unlike open_text_settings_undo, so the caller
    // must have one open.
    add_undo_text_parameters(layer);
    CText* t = layer->text;
    t->SetPointSize(t->GetPointSize() * factor);
    Vector2D centre;
    t->GetCenter(centre);
    t->SetCenter(Vector2D(centre.x * factor, centre.y * factor));
    text_settings.point_size = to_fixed(t->GetPointSize());
    show_fixed(kTextPointSizeCategory, text_settings.point_size);
    t->UpdateFloaterBounds();
}

// Sets each text's own centre and size again, taking nothing from the controls; the controls
// instead end up showing the size of the last text visited. It opens no undo record and draws
// nothing.
void text_res_update(cruiser_group* group) {
    if (!group) return;
    // Text inside groups too: a document read again sizes every text layer for its resolution.
    for_all_floaters_in_group(group, [](cruiser* c) {
        if (c->kind != kCruiserText) return;
        CText* t = static_cast<text_cruiser*>(c)->text;
        if (!t) return;
        Vector2D centre;
        t->GetCenter(centre);
        t->SetCenter(centre);
        t->SetPointSize(t->GetPointSize());
        text_settings.point_size = to_fixed(t->GetPointSize());
        show_fixed(kTextPointSizeCategory, text_settings.point_size);
        t->UpdateFloaterBounds();
    });
}

// The reverse of update_text_state: gives a text object the controls' values. It opens no undo,
// draws nothing and records nothing, which is left to the caller.
void apply_text_settings(CText* t) {
    if (!t) return;
    // With no current font the text keeps the one it has.
    if (CFont* f = get_current_text_font()) t->ChangeFont(f);
    if (g_controls.main_colour) {
        CPixel c{0};
        c.Put(g_controls.main_colour() & 0xFFFFFFu);
        t->ColorChange(c);
    }
    t->SetPointSize(to_float(text_settings.point_size));
    t->SetTracking(to_float(text_settings.tracking));
    t->SetLeading(to_float(text_settings.leading));
    t->SetJustification(static_cast<signed char>(text_settings.align));
    t->SetCurveMode(static_cast<signed char>(text_settings.curve_style));
    t->curve.SetTextPos(to_float(text_settings.curve_centering));
    t->SetShadowMethod(static_cast<signed char>(text_settings.shadow_state));
    // Both axes are set in one move, so neither is read back from the text as the single-axis
    // sliders do.
    move_shadow(t, to_float(text_settings.shadow_x), to_float(text_settings.shadow_y));
    CPixel shadow{0};
    shadow.Put(text_settings.shadow_colour & 0xFFFFFFu);
    t->ShadowColorChange(shadow);
    // The look the controls show goes to the part they edit.
    const float opacity = to_float(text_settings.opacity);
    const float blur = to_float(text_settings.blur);
    const float direction = to_float(text_settings.blur_direction);
    const signed char method = text_settings.directional_blur ? 1 : 0;
    // The other part keeps the look it had. Here any value but 1 means the text, whereas
    // apply_slider does nothing for values other than 0 and 1.
    if (text_settings.settings_for == 1) {
        t->SetShadowOpacity(opacity);
        t->SetShadowBlurAmplitude(blur);
        t->SetShadowMotionDirection(direction);
        t->SetShadowBlurMethod(method);
        t->SetShadowCompositeMethod(text_settings.composite_method);
    } else {
        t->SetOpacity(opacity);
        t->SetBlurAmplitude(blur);
        t->SetMotionDirection(direction);
        t->SetBlurMethod(method);
        t->SetCompositeMethod(text_settings.composite_method);
    }
}

// Also resets the active text layer, if there is one, through the same calls as the controls, so
// the changes are separate undo steps and not a single one.
void reset_text_tool() {
    set_text_shadow_state(0);
    // Needed even after the shadow is turned off, which moves the controls only if the layer's
    // shadow was on. It must precede the sliders, or blur and opacity would be reset on the shadow
    // instead of the text.
    set_text_settings_for(0);
    set_text_align(0);
    const auto slider = [](TextSlider s, long v) {
        // Set and release with no drag between act like a typed value: a slider whose value the
        // text already has adds no undo step.
        text_slider_set(s, v);
        text_slider_release(s);
    };
    slider(kTextBlur, 0);
    slider(kTextBlurDirection, 0);
    set_text_composite_method(0);
    set_text_curve_style(0);
    slider(kTextCurveCentering, 0);
    set_font_index(1);
    font_respond_proc();
    // Shifting by 16 makes a whole number fixed-point: 1 << 16 is 1.0, and 24 << 16 is a size of
    // 24.
    slider(kTextLeading, 1 << 16);
    slider(kTextOpacity, 1 << 16);
    slider(kTextPointSize, 24 << 16);
    slider(kTextTracking, 0);
    slider(kTextShadowX, 4 << 16);
    slider(kTextShadowY, 4 << 16);
    text_shadow_color_change(0);
}
