// The text tool's settings: one process-wide value per text attribute, shown on the controls
// that carry its update category, applied to the current text layer (one undo record and one
// recorded settings change per drag or pick), loaded back from a text layer when it becomes
// current, and taken by every new text. The controls are reached through the interface the
// palettes install at start-up; without it only the settings change.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/ui/Menus.h"

class CText;
class cruiser;
class cruiser_group;
class text_cruiser;

// Update categories of the text controls.
enum : short {
    kTextAlignCategory = 308,
    kTextAngleCategory = 309,
    kTextBlurCategory = 310,
    kTextBlurDirectionCategory = 311,
    kTextCompositeCategory = 312,
    kTextCurveCenteringCategory = 313,
    kTextCurveStyleCategory = 314,
    kTextDirectionalBlurCategory = 315,
    kTextFontCategory = 316,
    kTextLeadingCategory = 317,
    kTextOpacityCategory = 318,
    kTextPointSizeCategory = 319,
    kTextSettingsForCategory = 320,
    kTextShadowStateCategory = 321,
    kTextTrackingCategory = 322,
    kTextColorSelectorCategory = 380,
    kTextShadowXCategory = 492,
    kTextShadowYCategory = 493,
    kTextShadowColorCategory = 494,
};

struct TextControls {
    void (*show_fixed)(short category, long value, bool flag) = nullptr;
    void (*show_short)(short category, short value, bool flag) = nullptr;
    void (*show_bool)(short category, bool value, bool flag) = nullptr;
    void (*show_text)(short category, const unsigned char* text, bool flag) = nullptr;
    void (*enable)(short category, bool on) = nullptr;
    void (*refresh)(short category) = nullptr;
    // The painting colour a new text takes, 0x00RRGGBB.
    UInt32 (*main_colour)() = nullptr;
    // The font menu changed (rebuilt or its chosen entry moved): the pop-ups that show it take
    // the menu and the 1-based entry; an empty menu disables them.
    void (*font_menu_changed)(MenuRef menu, short* entry) = nullptr;
};
void install_text_controls(const TextControls* c);
const TextControls& text_controls();

// The values; 16.16 where fixed.
struct text_settings_values {
    short settings_for = 0;  // 0 the text, 1 its shadow
    Fixed point_size = 24 << 16;
    Fixed tracking = 4096;
    Fixed leading = 1 << 16;
    Fixed opacity = 1 << 16;
    Fixed blur = 0;
    Fixed blur_direction = 0;
    bool directional_blur = false;
    short composite_method = 0;
    short align = 0;
    short curve_style = 0;
    Fixed curve_centering = 0;
    short shadow_state = 0;
    short font_index = 0;
    // Where the shadow lies from the text, in document pixels, and its colour 0x00RRGGBB.
    Fixed shadow_x = 4 << 16;
    Fixed shadow_y = 4 << 16;
    UInt32 shadow_colour = 0;
};
extern text_settings_values text_settings;

// The slider attributes; each has a setter (stores and shows), a drag step, a release and a
// stuffer (the slider's value store, its drag flag cleared).
enum TextSlider : int {
    kTextPointSize,
    kTextTracking,
    kTextLeading,
    kTextOpacity,
    kTextBlur,
    kTextBlurDirection,
    kTextCurveCentering,
    kTextShadowX,
    kTextShadowY,
    kTextSliderCount
};
void text_slider_set(TextSlider s, long value);
void text_slider_drag(TextSlider s);
void text_slider_release(TextSlider s);
Fixed* text_slider_stuffed(TextSlider s);

void set_text_align(short a);
void set_text_composite_method(short m);
void set_text_curve_style(short s);
void set_text_shadow_state(short s);
void text_directional_blur_changeproc(short, bool on);
void set_text_settings_for(short v);
// The controls show the settings: the sliders' values, what they edit and the shadow.
void show_text_choices();
short GetTextSettingsFor();
float get_current_point_size();
// The controls loaded from a text layer (nothing for another kind).
void update_text_state(cruiser* layer);
void update_text_point_size(text_cruiser* layer);
void text_angle_update_proc(bool flag);
void text_color_change(bool dragging);
// The shadow's colour: the setting new texts take and, with a text layer current, its shadow's
// (one undo step).
void text_shadow_color_change(UInt32 colour);
UInt32 text_shadow_colour();
// With the caller's undo record open: point size and place scaled by factor.
void resize_text(text_cruiser* layer, float factor);
// Every text layer of the group, nested groups included, sized again for the document's
// resolution: its point size kept, its size in pixels following.
void text_res_update(cruiser_group* group);
// A new text takes the settings: font, size, leading, tracking, justification, colour,
// opacity, blur, composite method, curve style and centring, shadow and its look.
void apply_text_settings(CText* t);
// The factory values, step by step as the controls would set them.
void reset_text_tool();

// Apply-step helpers the font menu shares: the current text layer's settings snapshot under
// an undo record of the settings-change kind, and its redraw and recording.
bool open_text_settings_undo(text_cruiser* layer);
void finish_text_settings_change(text_cruiser* layer, bool record);
