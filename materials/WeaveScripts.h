// The weave's fibre controls and draft in scripts: the two scale and two thickness sliders, the
// flat or shaded fibre switch, the colour-set exchange commands and the whole draft
// ("weaving_draft"), each recorded and played through its own handler. Main thread only.
#pragma once

#include "editing/fill/BucketSettings.h"
#include "platform/core/MacTypes.h"

struct session_channel;
struct token_header;

constexpr short kWeavingDraftToken = 123;
constexpr short kFiberHScaleParameter = 67, kFiberVScaleParameter = 68, kFiberHThickParameter = 69,
                kFiberVThickParameter = 70, kFiberTypeParameter = 71, kWeavingPutColorParameter = 72,
                kWeavingGetColorParameter = 73;
// Palette update categories of the fibre controls and what they show (the fill preview's is
// the bucket's).
constexpr short kWeaveColumnsCategory = 334, kWeaveFiberTypeCategory = 336, kWeaveHScaleCategory = 337,
                kWeaveHThicknessCategory = 338, kWeaveNameCategory = 339, kWeavePreviewCategory = 340, kWeaveRowsCategory = 341,
                kWeaveVScaleCategory = 342, kWeaveVThicknessCategory = 343;

// The fibre values: scales in 16.16 pixels (1 to 20), thicknesses as 16.16 fractions of the scale.
extern SInt32 global_fiber_h_scale, global_fiber_v_scale, h_ratio, v_ratio;
extern short h_scale, v_scale;

// Store a value and show it (no redraw).
void set_fiber_h_scale(long v);
void set_fiber_v_scale(long v);
void set_fiber_h_thickness(long v);
void set_fiber_v_thickness(long v);
// The fibre values (and the fibre switch) from the current weave's thicknesses, gaps and type.
void setup_fiber_scale_sliders();
// The current weave's threads from the fibre values; while a slider moves (changeproc) or once
// it settles (respond, which records the change).
void fiber_h_changeproc();
void fiber_v_changeproc();
void fiber_h_thick_changeproc();
void fiber_v_thick_changeproc();
void fiber_h_respond_proc();
void fiber_v_respond_proc();
void fiber_h_thick_respond_proc();
void fiber_v_thick_respond_proc();
// Flat (false) or shaded (true) fibres; records parameter 71 when the type changed.
void fiber_type_changeproc(bool shaded);

// The colour-set exchange that start-up installs (none: the commands play nothing).
struct WeaveColourSetServices {
    void (*get_colours)() = nullptr;  // a new colour set of the weave's colours
    void (*put_colours)() = nullptr;  // the current colour set's colours into the weave
};
void install_weave_colour_set_services(const WeaveColourSetServices* services);
// A new current colour set of the weave's warp then weft colours, each named by its letter, in
// the order they first appear (after the changed set is saved); records "get_color".
void get_weaving_color_set();
// Each colour of the current set becomes the weave's colour of the letter its name starts with
// (a letter not in the weave's alphabet: its last entry); records "put_color". Nothing without a
// set or a weave.
void put_weaving_color_set();
// Both, as start-up installs them.
const WeaveColourSetServices& weave_colour_set_exchange();

// The current weave's four texts and tie-up as a "weaving_draft" token; nothing without a weave.
void rec_weaving_draft();
// The weave palette's name, preview and repeat (columns and rows in pixels) and the fill
// preview shown again, for the current weave.
void update_weave_palette(bool redraw);
// After the current weave's texts or tie-up changed: derived again, woven, shown, recorded.
void weaving_draft_update();

bool proc_weaving_draft(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_fiber_h_scale(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_fiber_v_scale(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_fiber_h_thick(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_fiber_v_thick(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_fiber_type(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_weaving_put_color(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_weaving_get_color(short mode, session_channel* c, token_header* h, char** text, bool alternate);
void install_weave_scripts();
