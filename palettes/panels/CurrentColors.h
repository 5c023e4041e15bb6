// The primary (current) and secondary (background) colours, each kept in both its RGB and its
// HLS form as set, the choice of the active one, and the one road along which every colour
// change reaches the brush engine, the palettes, the text layer, the shapes palette, the
// gradient ramp and a recording script. Main thread only.
//
// Packed RGB: red 16-23, green 8-15, blue 0-7. Packed HLS: hue 24-31 (0 blue, 85 red, 170
// green), saturation 16-23, lightness 8-15, the RGB word's top byte 0-7.
#pragma once

#include "platform/core/MacTypes.h"

struct session_channel;
struct token_header;

// Which brush colour a change goes to: the active one, the primary or the secondary.
enum e_color_selector : short { kActiveColor = 0, kPrimaryColor = 1, kSecondaryColor = 2 };

extern UInt32 fore_hsv_color, fore_rgb_color, back_hsv_color, back_rgb_color;
// The active pair: both null until the picker is set up, then always of the same pair.
extern UInt32* cur_hsv_color;
extern UInt32* cur_rgb_color;
extern bool printable_colors;
extern bool bColorInfoHSV;
// The three colour sliders' values, channel << 16.
extern SInt32 red_fixed, green_fixed, blue_fixed;

// What the road calls outside this file. The defaults reach the palettes' update dispatchers,
// the brush engine's state and the script recorder; the program installs the rest (the
// gradient ramp, the text layer, the shapes palette, the printable-colour tables), and a
// test may install recorders instead.
struct ColorRoadHooks {
    void (*update_void)(short category, bool now) = nullptr;
    void (*update_bool)(short category, bool value, bool now) = nullptr;
    void (*update_short)(short category, short value, bool now) = nullptr;
    void (*update_fixed)(short category, long value, bool now) = nullptr;
    void (*update_pixel)(short category, unsigned long rgb, bool now) = nullptr;
    // The brush state's colour words: 0 the primary, 1 the secondary.
    UInt32* (*brush_word)(int word) = nullptr;
    void (*set_brush_color)(int word, UInt32 rgb) = nullptr;
    // Replaces a colour by its nearest printable one; only called while the switch is on.
    void (*clamp_printable)(UInt32* rgb) = nullptr;
    void (*brush_color_change)() = nullptr;
    void (*shapes_fg_change)(UInt32 rgb) = nullptr;
    void (*shapes_bg_change)(UInt32 rgb) = nullptr;
    void (*text_color_change)(bool now) = nullptr;
    void (*update_global_ramp)() = nullptr;
    void (*init_global_ramp)() = nullptr;
    void (*ramp_editor_update)() = nullptr;
    void (*rec_color_change)(short primary, UInt32 rgb) = nullptr;
    void (*rec_short_parameter_change)(short number, short value) = nullptr;
    // The printable-colour separation tables: set up by name, and released.
    bool (*separation_setup)(const unsigned char* name) = nullptr;
    void (*separation_terminate)() = nullptr;
    // Whether the set-up that failed told why itself (else the switch tells).
    bool (*separation_told)() = nullptr;
    void (*stop_alert)(short id) = nullptr;
    // The fill is the current colour.
    bool (*fill_is_current_color)() = nullptr;
    bool (*test_abort)() = nullptr;
    // The current document's paper colour, when there is a document.
    bool (*set_paper_color)(UInt32 rgb) = nullptr;
};
// The primary colour as the brush state holds it (clamped to a printable colour while those are
// on), low 24 bits; the primary's own colour when no brush word is to be had.
UInt32 brush_primary_color();

// The hooks in force, filled with the defaults first.
ColorRoadHooks& color_road_hooks();
// Back to the defaults (what a test puts back).
void reset_color_road_hooks();

// Palette update categories of the road.
enum : short {
    kCatBackgroundColor = 4,
    kCatColorBlue = 103,
    kCatColorGreen = 104,
    kCatColorHue = 105,
    kCatColorRed = 107,
    kCatColorSaturation = 108,
    kCatColorValue = 110,
    kCatCurrentColor = 136,
    kCatFillPreview = 138,
    kCatHsvSquare = 212,
    kCatPrintableColorOnly = 278,
    kCatInfoTL = 359,
    kCatInfoBR = 360,
    kCatFillSelector = 365,
};

bool primary_is_active();
// Makes the primary or the secondary pair active, both pointers together.
void make_primary_active(bool primary);

// The update steps, each as its operations use it.
void step_brush_color(bool primary);                // A
void step_shapes_palette(bool primary);             // B
void unpack_rgb_fixed();                            // C
void color_squares_update(bool primary, bool now);  // D
void step_engine();                                 // E
void step_text(bool now);                           // F
void step_record();                                 // G
void color_text_update(bool now);                   // H
void step_gradient();                               // I

void set_color_rgb(UInt32 rgb, bool now);
// The colour wheel's road: the active colour becomes hls, reaching the brush, the shapes
// palette, the sliders, the text layer, the colour squares and the gradient editor at once,
// without recording and without the gradient ramp. False, and nothing done, when hls is the
// active colour already.
bool GlobalNotifyColorChange(UInt32 hls);
void set_color_hsv(UInt32 hls, bool now);
void set_fg_bg_colors(UInt32 primary_rgb, UInt32 secondary_rgb);
void total_rgb_change(e_color_selector selector);
void swap_colors();
// The squares' clicks: make that colour active. Always handled.
bool cur_color_hit();
bool bkg_color_hit();
void preinit_color_picker();
void init_color_picker();
bool get_color_info_hsv();
void toggle_color_info_hsv(bool hsv);

// The colours the preference record keeps.
struct StoredColors {
    UInt32 primary, secondary;
};
StoredColors update_color_prefs();

// The printable-colours switch from the check box and from a script.
void use_printable_color_changeproc(bool on);
void set_printable_colors_check(short on);
// What strokes call on the colour they lay down: while the switch is on, the colour becomes its
// nearest printable one.
void printable_color_check(UInt32* colour);

// The "current-color" data source of the framework controls (a packed HLS word), created and
// listened to on first use.
void create_current_color_source();
void set_current_color_source(UInt32 hls);
UInt32 current_color_source_value();

// The script handlers of tokens 7 and 294 and of parameter 77.
bool proc_color_change(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_set_paper_color(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_printable_colors_check_box(short mode, session_channel* c, token_header* h, char** text,
                                     bool alternate);
// The three handlers added to the script registry.
void install_color_scripts();
// The operations the command handlers and others call by name.
void install_current_color_operations();
