// The row loop the variable blurs share: each row read as its mode wants, kept aside for the
// selection's blend, computed, blended back through the selection, then either handed to the
// dialog's preview or staged in a plane of its own, so that every later row still reads the
// picture as it was; after the last row the staged rows are written to the picture (or to the
// selected channel's plane). A stop during the progress rolls the open undo record back.
#pragma once

#include <functional>

#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"

class picture;
struct user_mask;

enum class FocusShow { Colour, LowByte, MaskByte };  // how the preview shows a row

struct FocusRows {
    picture* target = nullptr;
    Rect rect{0, 0, 0, 0};
    bool masked = false, preview = false;
    bool alpha_blend = false;    // the selection's blend takes the mask byte too
    user_mask* plane = nullptr;  // staged rows go to this channel plane (values in the low byte)
    FocusShow show = FocusShow::Colour;
    short title = 0;  // the progress title, an entry of the focus string list
    // Reads row y of the rect into row (count words), then computes it in place.
    std::function<void(short y, UInt32* row)> read;
    std::function<void(short y, UInt32* row)> compute;
};

enum : short { kFocusStrings = 400 };

// True when every row was done. Without memory for the rows: the memory alert and false; with
// a stop: false; in both cases outside the preview the open undo record is rolled back.
bool focus_rows(const FocusRows& f);

// Row y of target across r: inside the content rectangle `in` its pixels, outside it the row's
// edge repeated, transparent (what a blur that grows the layer's bounds reads).
void focus_read_edged_row(picture* target, const Rect& in, const Rect& r, short y, UInt32* row);

// The item drawn again at the next update, with a margin: a slider shows its new place however
// its press ended.
void focus_redraw_item(DialogRef dialog, short item);
