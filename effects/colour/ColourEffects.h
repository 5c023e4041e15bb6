// Adjust Colors, Adjust Dye Concentration, Color Overlay and Fade: their menu commands, their
// silent forms and their script commands.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

enum : short { kDyeToken = 17, kOverlayToken = 18, kFadeToken = 36, kAdjustColorsToken = 110 };

// The parameters, kept while the program runs: the dialogs start from them.
extern double hue_shift_hue, hue_shift_saturation, hue_shift_value;  // 0 at start
extern short hue_shift_using;                                         // 1 at start
extern double dc_level, dc_grain_min;                                 // 1.0, 0.5
extern short dc_using;                                                // 1
extern double overlay_opacity;                                        // 1.0
extern short overlay_using, overlay_model;                            // 2, 0 (dye concentration)
extern short undo_percentage;                                         // 50

// The saturation and value transfer tables: entry i is the new component of a component i
// (0 to 4095); k the exponent in 16.16.
void build_saturation_table(short* table, SInt32 k);
void build_value_table(short* table, SInt32 k);
// The hue turn and the tables on count words, weighted per pixel when weights is not null.
void hue_sat_val_row(UInt32* row, long count, SInt32 h16, const short* sat, const short* val, const UInt8* weights);
// Fade's mix of the document's words toward their saved ones by t (as mix_colors_inline), the
// top bytes kept; present and saved do not overlap.
void fade_words(UInt32* present, const UInt32* saved, long count, UInt16 t);

void do_hue_shift(short played_back, bool with_undo, bool with_progress);
// Without dialog; with neither undo nor progress it is silent: nothing recorded either.
void do_hue_sat_val(double hue, double saturation, double value, bool with_undo, bool with_progress);
void do_adjust_dye(short played_back);
void do_color_overlay(short played_back);
void do_fade();

// Whether the newest undo record can be faded; Fade applied to it at fraction 0 to 1.
bool can_fade();
void partial_undo(double fraction);

bool proc_adjust_color(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_adjust_dye(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_color_overlay(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_fade(short mode, session_channel* c, token_header* h, char** text, bool);

// Their script handlers.
void install_colour_effects();
