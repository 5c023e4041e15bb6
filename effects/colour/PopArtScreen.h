// Pop Art Fill (a two-colour halftone from a dot texture over a per-pixel source) and Apply
// Screen (three flat colours chosen by two thresholds on a screen value plus brightness): their
// pixel runs, dialogs and script commands.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class picture;

enum : short { kApplyScreenToken = 15, kPopArtToken = 275 };

// Pop Art Fill's parameters, kept while the program runs.
extern short pop_art_using;      // 1 image, 2 gradient, 3 clone source, 5 + n channel entry n + 1
extern SInt32 pop_art_scale;     // 16.16, 0.25 ... 2
extern UInt32 pop_art_dotcolor, pop_art_bgcolor;
extern bool pop_art_inverted;
extern double pop_art_contrast;  // 0 ... 4
extern bool pop_art_use_mask;

// Apply Screen's.
extern short gs_using;  // 1 paper, 2 image, 3 clone source, 5 + n channel entry n + 1
extern double gs_thresh1, gs_thresh2;
extern UInt32 gs_color1, gs_color2, gs_color3;
extern bool gs_use_mask;

// The dot pattern: rows of x_ncols bytes, each its texture row repeated; false (the old pattern
// kept) when the texture cannot be had.
bool load_pop_art_fill_pattern();
void pop_art_invert_grain();
bool pop_art_pattern_loaded();
void pop_art_grain_get(int row, int column, int count, UInt8* out);
// The pattern straight from a texture record's bytes (header as loaded: width at 2, height at
// 4, data offset at 18); the tests' and the fuzz target's road.
bool load_pop_art_pattern_from(const UInt8* record, size_t size);

// One pixel of each rule: the halftone of source value v over pattern byte g; the screen of
// screen byte s over the pixel.
UInt32 pop_art_pixel(UInt32 pixel, int v, UInt8 g, SInt32 J, UInt32 dot, UInt32 bg);
UInt32 apply_screen_pixel(UInt32 pixel, UInt8 s, short t1, short t2, UInt32 c1, UInt32 c2, UInt32 c3);

// The runs over rect of the picture (preview: into the open dialog's preview); false when the
// user stopped them (the change undone).
bool pop_art_fill(picture* target, const Rect& rect, short using_value, bool use_mask, bool preview);
bool apply_screen(picture* target, const Rect& rect, UInt32 color1, double thresh1, double thresh2, UInt32 color2,
                  UInt32 color3, short using_value, bool use_mask, bool preview);

void do_pop_art_fill(bool played_back);
void do_apply_screen(short played_back);

bool proc_pop_art(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_apply_screen(short mode, session_channel* c, token_header* h, char** text, bool);
void rec_pop_art();
void rec_apply_screen();
void install_pop_art_and_screen();
