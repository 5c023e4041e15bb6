// The magic wand: the colours sampled under the pointer fill a cube of cells over the pixel's
// three colour bytes; the tolerance widens the sampled cells, the colour feather makes their
// strength fall off in a byte cube, and the fill module's searches ask the cube whether a pixel
// belongs (c_in_set) and what selection byte it gets (map_cube_to_mask, interpolated between
// cells). Main thread only: the cubes and settings are process-wide.
#pragma once

#include "editing/fill/BitRows.h"
#include "editing/fill/SeedFill.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class DocEvent;
class LmvrEditArea;
class canvas;
class picture;

namespace Vexlo::Lumivar::Tools {

// The dimensions are named hue, saturation and value but index red, green and blue directly.
// Cell h + (v << 6) + (s << 11); in a bit cube bit 128 >> (i & 7) of byte i >> 3.
struct Color_cube {
    UInt8* data = nullptr;
    SInt32 seed_h = 0, seed_v = 0;
    SInt32 bits_per_cell = 1;
    SInt32 hue_bleed = 0, sat_bleed = 0, val_bleed = 0;
    SInt32 hue_bits = 6, sat_bits = 6, val_bits = 5;
    SInt32 hue_step = 4, sat_step = 4, val_step = 8;
    SInt32 hue_cells = 64, sat_cells = 64, val_cells = 32;
    SInt32 sat_stride = 0;
    SInt32 hue_row_bytes = 0;
    SInt32 cell_count = 131072;
    SInt32 data_length = 0;
};

constexpr short kWandDownToken = 267, kWandOptionsToken = 268;
constexpr short kWandUndoToken = 252;

extern UInt8 hue_trunc_table[256], sat_trunc_table[256], val_trunc_table[256];
extern SInt32 wand_tolerance;  // 16.16, 0 to 255
extern SInt32 wand_feather;    // 16.16, 0 to 255
extern bool wand_antialias, wand_contiguous;
extern SInt16 wand_sel_style;  // 0 new, 1 add, 2 subtract
extern SInt32 hue_bleed, sat_bleed, val_bleed;
extern SInt32 hue_decay, sat_decay, val_decay;
extern SInt16 max_bleed;
extern Color_cube* sample_cube;
extern Color_cube* map_cube;
extern bool map_cube_valid;
extern Point seed_point;
extern bool seed_fill_done;
// The tool's limiting rectangle (target coordinates) and whether the wand keeps to it.
extern Rect wand_rt_limit;
extern bool wand_rt_limited;

// A cleared cube of 1 or 8 bits a cell; null when memory runs out.
Color_cube* new_color_cube(int bits_per_cell);
void dispose_color_cube(Color_cube* c);
UInt32 cube_cell(UInt32 colour);

void wand_init();
void reset_wand_internals();
void update_wand_info();
void set_wand_tolerance(long v);
void set_wand_color_feather(long v);
void set_wand_antialias(bool on);
void set_wand_contiguous(bool on);
void wand_tolerance_changeproc();
void wand_feather_changeproc();

// The picture the wand samples and searches: the canvas, or its current watercolour or liquid
// ink layer; a current image layer is dropped first. Null for other layers.
picture* get_picture(canvas* c);
// The target of a wand click on the canvas; without one (a shape, text or group layer is
// current) the painter is told that the wand has nothing to read there.
picture* get_picture_or_tell(canvas* c);

// One wand action at the event's point: a new sample (followed while the button is down) or
// the last one, then the fill in the given style.
void magic_wand_mouse_down(const DocEvent& event, short sel_style, bool new_sample);
void wand_fill(LmvrEditArea* area, bool force_contiguous);
// wand_fill's two halves: the selection made in the document's selection bytes (false, the
// undo closed, when there is none to make), and then the area it changed (the document's
// coordinates) shown: the marching ants traced round it, the undo closed.
bool wand_select(bool force_contiguous, Rect* changed);
void wand_show_selection(LmvrEditArea* area, Rect changed);
// Adds the colour of the target's pixel at (h, v), and of its four neighbours in the target,
// to the sample.
void add_point_to_sample(picture* target, int h, int v);

bool c_in_set(UInt32 pixel);
// c_in_set's answers as the colour cube's cells, for the fill module's searches.
WandCellTable wand_cells(bool (*in_set)(UInt32 pixel));
void map_cube_to_mask(UInt32* pixel);
void build_map_cube();
void antialias_mask_edge(Rect r);
void destroy_wand_info(canvas* c);


void rec_magic_wand_options(session_channel* c);
void rec_magic_wand_down(session_channel* c);
bool proc_magic_wand_down(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_magic_wand_options(short mode, session_channel* c, token_header* h, char** text, bool);

// The settings sent to the palettes, and the interface items' operations; unset entries do
// nothing.
struct WandServices {
    void (*update_fixed)(short category, long value, bool) = nullptr;
    void (*update_bool)(short category, bool value, bool) = nullptr;
    void (*update_short)(short category, short value, bool) = nullptr;
    void (*stop_alert)(short number) = nullptr;
    void (*stop_message)(short index) = nullptr;  // an entry of the general messages
    void (*menu_update)() = nullptr;
};
void install_wand_services(const WandServices* services);

// Hooks the wand into the fill module's searches, registers its script handlers and the tool.
void install_magic_wand();
// install_magic_wand's part for the fill module's searches alone: the cubes made and the hooks.
void install_wand_searches();

}  // namespace Vexlo::Lumivar::Tools
