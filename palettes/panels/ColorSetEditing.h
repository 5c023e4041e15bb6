// The colour set's edits one step at a time: storing a colour into a swatch, renaming it, the
// layout steps (rows, columns, swatch width and height), names and grid shown or hidden, the
// swatch size, sorting, and showing one entry in the palette. Every edit but the swatch size
// is refused while the set is locked (the lock's alert told); an index outside the set changes
// nothing. Main thread only.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

// Entry index gets the colour and the variability (hue, saturation, value, 0 to 1); its name
// and replacement stay. False when there is no such entry.
bool store_color_in_color_set(SInt16 index, UInt32 colour, const float variability[3]);
// The brush state's primary colour and the current brush's variability stored into the entry,
// the store recorded (token 133); a locked set refuses silently unless unchecked.
bool add_color_to_color_set_index(SInt16 index, bool check_lock);
// The entry's colour becomes the current colour and its variability the current brush's, the
// variability controls told; false for no such entry.
bool pick_color_set_entry(SInt16 index);
// Entry index takes the name (cut at 63 bytes); false for no such entry or a locked set.
bool rename_color_set_entry(SInt16 index, const std::string& name);
// The rename dialog for the entry, answered by the user.
void set_color_name(SInt16 index);

// The palette's selected swatch deleted once the user agrees; nothing without a valid
// selection, refused while locked. The view keeps the entry before it in sight.
bool delete_color_from_color_set();

// The layout steps: field 0 rows, 1 columns, 2 swatch height, 3 width; step 0 halve,
// 1 decrement, 2 double, 3 increment. False when refused or nothing changed.
bool step_color_set_layout(int field, int step);
bool set_cs_text(bool show);
bool set_cs_spacing(bool show);
bool colorset_name_shown();
bool colorset_grid_shown();
void colorset_set_swatch_size(short width, short height);
// Sort type 0 as saved, 1 hue-luminance-value, 2 luminance-hue-saturation, 3 saturation-hue-
// luminance; false when refused.
bool sort_colors(short type);
// The palette's selected entry, -1 for none; ShowEntry selects it and scrolls it into view.
SInt32& color_set_selected_entry();
void ShowEntry(SInt16 index);

// The palette's size and per-row count, as the palette last drew (set by the palette).
struct ColorSetListArea {
    short width = 200, height = 200;
};
ColorSetListArea& color_set_list_area();
short color_set_swatches_per_row();

// Installs the edits under the names the commands call, and the script command
// "color_set_square_store index N" (token 133: the index after the header), which stores the
// current colour into entry N when played.
void install_color_set_editing();
struct session_channel;
struct token_header;
bool proc_color_set_square_store(short mode, session_channel* c, token_header* h, char** text, bool alternate);
