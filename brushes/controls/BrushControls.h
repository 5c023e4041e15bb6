// The brush controls: every brush parameter that a palette slider, check box or pop-up shows
// and a script records runs through one pattern of setter, drag, release and script handler,
// its members being the rows of resources/brushes/control-members.txt. A slider's control value
// (16.16) is what the slider drags; the variant field is derived from it, and the control values
// are reloaded from the variant when it becomes current. Setters and drags never record; a
// release records one token, playback calls the setter and records again.
#pragma once

#include <string>
#include <typeindex>
#include <vector>

#include "brushes/BrushDefinition.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

struct slider;

#define CONTROL_VALUE(name, initial) extern Fixed name;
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

// The colour-variability and clone-jitter control values (ColorVariability.cpp edits them).
extern Fixed global_cja, global_cjtt, global_h_jitter, global_s_jitter, global_v_jitter;

// The substitute brush's size (ln of its radius, 16.16), opacity and grain, and whether the
// controls edit it rather than the main brush.
extern Fixed subst_max_radius_log_value();
extern Fixed subst_opacity_value();
extern Fixed subst_grain;
extern bool subst_controls_on;
// The lent brush's values are taken into the controls' substitute values (when a tool lends or
// takes back its brush); the value of a size, opacity or grain category for the lent brush, false
// for another category or without a lent brush.
void follow_substitute_brush();
bool substitute_control_value(short category, long* value);

// What the controls need of the layers above, installed at start-up. Null entries: nothing is
// refreshed or drawn, there is no substitute brush, the zoom is 1.
struct BrushControlHooks {
    void (*update_fixed)(short category, long value, bool now) = nullptr;
    void (*update_short)(short category, short value, bool now) = nullptr;
    void (*update_bool)(short category, bool value, bool now) = nullptr;
    void (*update_void)(short category, bool now) = nullptr;
    void (*enable_disable)(bool enable, short category, bool now) = nullptr;
    void (*invalidate_ghost)() = nullptr;
    void (*reset_cursor)() = nullptr;
    // The property bar rebuilt for the brush's kind (its items follow the dab and stroke type).
    void (*property_bar_follows)() = nullptr;
    // The current edit area's zoom and the size of one screen pixel in document pixels (16.16).
    Fixed (*zoom)() = nullptr;
    Fixed (*one_pixel)() = nullptr;
    // The brush a pen end or tool puts in place of the main one, or null.
    BrushDefinition* (*substitute_brush)() = nullptr;
    // A small picture's pixels and size; null when it has none.
    UInt32* (*picture_pixels)(char** picture, short* rows, short* columns) = nullptr;
    void (*shade_picture)(char** picture, UInt32 colour, Fixed amount) = nullptr;
    // Points a legacy slider at the control value it reads and drags.
    void (*point_slider)(slider* s, Fixed* value) = nullptr;
    // A feature group of controls (BrushControlGroup) enabled or disabled together.
    void (*enable_group)(short group, bool enable, bool now) = nullptr;
    // The method sub-category pop-up shows the menu of the id (kPluginMethodsMenu: the plug-in
    // brushes' menu); false when there is no such pop-up.
    bool (*show_submethod_menu)(short menu) = nullptr;
    // The colour squares follow the brush's colour settings.
    void (*color_squares_update)(bool primary, bool now) = nullptr;
    // Whether the current colour is the primary one (the one the squares show as current).
    bool (*primary_color_active)() = nullptr;
    // The sliders of a category take a new title, or a new help tag (Pascal strings).
    void (*set_slider_title)(short category, const unsigned char* title) = nullptr;
    void (*set_slider_tip)(short category, const unsigned char* tip) = nullptr;
    // Whether the current tool paints with the brush; whether the current document has a shape
    // layer; the stroke's draw style (0 freehand).
    bool (*brushing_tool)() = nullptr;
    bool (*has_shape_layer)() = nullptr;
    short (*draw_style)() = nullptr;
    // A string-list item (empty when there is none).
    void (*index_string)(short list, short item, unsigned char* out) = nullptr;
    // The whole current document is drawn again (the wet fringe changed).
    void (*redraw_document)() = nullptr;
    // Text shown in the objects of a category (a Pascal string).
    void (*update_text)(short category, const unsigned char* text, bool now) = nullptr;
    // The controls kept outside the brush controls follow the brush that became current.
    void (*globals_follow)() = nullptr;
    // The layers section's caution icon is shown or hidden for the brush's new kind.
    void (*caution_icon)() = nullptr;
};
enum BrushControlGroup : short {
    kGroupBristle = 1,
    kGroupRake = 2,
    kGroupWet = 3,
    kGroupClone = 4,
};
constexpr short kPluginMethodsMenu = -1;
const BrushControlHooks& brush_control_hooks();
void install_brush_control_hooks(const BrushControlHooks* hooks);

// Makes every member's procedures (set_<stem>, <stem>_stuffer, <stem>_changeproc,
// <stem>_respond_proc, the check boxes' and pop-ups' change and value procedures, the size,
// opacity, grain, preview and build procedures) and installs their script handlers; the
// procedures are then listed by name and exact type, for the shell to install as operations.
void install_brush_controls();
struct BrushControlOperation {
    std::string name;
    std::type_index type;
    void (*function)();
};
const std::vector<BrushControlOperation>& brush_control_operations();
void add_brush_control_operation(const std::string& name, std::type_index type, void (*function)());
template <typename R, typename... A>
void add_brush_control_operation(const std::string& name, R (*function)(A...)) {
    add_brush_control_operation(name, std::type_index(typeid(R(*)(A...))), reinterpret_cast<void (*)()>(function));
}

// Control value and field conversions.
float float_from_control(Fixed value);
SInt16 short_from_control(Fixed value);
Fixed control_from_float(float field);

// A member by its stem: sets its value as the release or playback would, or runs its drag.
bool set_brush_control(const char* stem, Fixed value);
bool drag_brush_control(const char* stem);
bool release_brush_control(const char* stem);
Fixed* brush_control_value(const char* stem);
// What the expression pop-up of an update category shows for the current variant (0 for none).
short brush_control_popup_value(short category);
// Chooses an item of the expression pop-up of an update category as the palette does; false
// when no pop-up has the category.
bool choose_brush_control_popup(short category, short item);
// The direction-rank slider is enabled while an image-hose variant's rank follows the angle.
void enable_disable_rank_direction_slider(bool);

// Size (logarithmic model).
void set_radius(long logarithm);
void set_radius_variance(long logarithm);
void set_min_radius_fraction(long fraction);
void set_max_radius(long radius, bool substitute);
void set_max_radius_log(long logarithm, bool substitute);
void set_radius_log(long step);
void change_radius(bool setUp);
float GetRadiusValue();
void size_stuffer(slider* s);
void size_changeproc();
void size_respond_proc();
void plus_minus_size_stuffer(slider* s);
void plus_minus_size_changeproc();
void plus_minus_size_respond_proc();
void size_delta_stuffer(slider* s);
void size_delta_changeproc();
void size_delta_respond_proc();

// Opacity and grain.
void set_brush_opacity(long value, bool substitute);
float get_brush_opacity(bool substitute);
void opacity_stuffer(slider* s);
void opacity_changeproc();
void opacity_respond_proc();
void set_brush_grain(long value, bool substitute);
float get_brush_grain(bool substitute);
void grain_stuffer(slider* s);
void grain_changeproc();
void grain_respond_proc();

// Reloads every control value from the current variant.
void update_brush_globals();
void update_deformable_media_globals();
// The studio oils sliders' values from the current variant.
void update_oil_globals();

// Building and the dab preview.
bool pdef_modified();
bool pdef_view_changed();
short build_btn_proc();
void draw_brush_preview(bool);
enum DabPreviewMode : short { kPreviewProfile = 0, kPreviewSqueeze = 1, kPreviewDab = 2 };
DabPreviewMode dab_preview_mode();
// A click on the preview: profile, squeeze outline, dab shape, and round again.
void brush_preview_hit(struct rect_program_object* object, struct EventRecord* event);
void compute_brush_preview(char** picture, Rect* area, short status, bool* changed);
void compute_brush_preview_colors(char** picture, short status, UInt32 background, Fixed shade);
extern bool g_bShowSqueezePreview;
// Resizing the brush by a drag in the document window: an exclusive-or circle follows the
// pointer from the press at `centre` (window pixels of `port`) until release; the radius then
// becomes the brush's size (1 to 750 document pixels). False when the button was already up,
// true without a change when the drag ended at the centre, else the rebuild test's result.
short brush_size_change(struct GrafPort* port, Point centre);
// The text of an angle slider: a 16.16 angle in radians as whole degrees, in the program's own
// format when localized (a Pascal string).
void angle_report_proc(long value, unsigned char* out, bool localized);
// The text of a slider of whole numbers: the 16.16 value rounded to the nearest one, in decimal
// (a Pascal string).
void int_report_proc(long value, unsigned char* out, bool);
// value through the string-list item (list, item) holding a format of one whole number, else
// through fallback; list 0 takes fallback at once. A Pascal string.
void whole_number_text(short list, short item, const char* fallback, long value, unsigned char* out);

// The script handlers of the size, opacity, grain and build members.
bool proc_build(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
