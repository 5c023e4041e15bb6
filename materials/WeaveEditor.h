// The weave palette's editor and controls. The editor is a modal dialog over the current weave:
// its four pattern texts, each shown with the length it expands to ("!" when it does not), the
// buttons that copy threading to treadling and warp colours to weft colours, and the tie-up
// grid whose clicks change the weave at once (Cancel puts the tie-up back as it was). The
// texts reach the weave only on OK, after each expands with its alerts. The controls are the
// scale and thickness sliders' stuffing procedures and the operations the palette reaches by
// name. Main thread only.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"

struct slider;
struct weaving;

enum : short {
    kWeaveEditorDialog = 32233,
    kWeaveEditorThreading = 3,
    kWeaveEditorTreadling = 5,
    kWeaveEditorWarpColours = 7,
    kWeaveEditorWeftColours = 9,
    kWeaveEditorCopyThreading = 11,
    kWeaveEditorCopyColours = 12,
    kWeaveEditorTieUp = 13,
};

// The open editor, null when none.
extern DialogRef weave_editor_dialog;

// The four texts in the editor's order: threading, treadling, warp colours, weft colours.
std::string* weave_editor_text(weaving* w, int i);
// The text the editor shows for an empty one.
const char* weave_editor_default_text(int i);
// The length a text expands to over the alphabet of its kind (0, 1 threading and treadling;
// 2, 3 the weave's colours), or "!" when it does not expand.
std::string weave_text_count(const weaving& w, int i, const std::string& text);

// The tie-up grid in an item's rectangle: its origin and square cell size.
struct tieup_grid {
    short x0 = 0, y0 = 0, cell = 0;
};
tieup_grid tieup_grid_of(const Rect& item, short treadles);
// The treadle and shaft of a point, false outside the grid's cells.
bool tieup_cell_at(const tieup_grid& g, short treadles, short shafts, Point p, short* treadle, short* shaft);
// A cell's rectangle inside its lines.
Rect tieup_cell_rect(const tieup_grid& g, short treadle, short shaft);
// Inverts the cell and weaves again: the new value.
UInt8 toggle_tieup(weaving* w, short treadle, short shaft);
// Sets the cell (a drag paints the value of its first cell) and weaves again when it changed.
void set_tieup(weaving* w, short treadle, short shaft, UInt8 value);

void tieup_draw_item_proc(DialogRef dialog, DialogItemIndex item);
// Runs the editor on the weave; true when OK took the texts.
bool get_warp_and_weft(weaving* w);
// The Edit Weave command: the editor on the current weave, then woven, shown and recorded.
void edit_weaving();

void fiber_h_stuffer(slider* s);
void fiber_v_stuffer(slider* s);
void fiber_h_thick_stuffer(slider* s);
void fiber_v_thick_stuffer(slider* s);
// The texts of the weave palette's labels that have no format of their own: the current weave's
// key, and its repeat across (columns) and down (rows) in pixels through the general strings'
// formats, 0 without a weave.
void weave_name_text_proc(unsigned char* text);
void weave_cols_text_proc(unsigned char* text);
void weave_rows_text_proc(unsigned char* text);
// The operations the weave palette's objects and commands reach by name.
void install_weave_controls();
