// The Fill command: the whole area of the current operation (the selection, the current layer
// or the selected channel) painted with one fill source at an opacity, chosen in a dialog with
// a live preview or given by a script, with undo and the "fill", "fill_3" and "opac_fill_3"
// script commands; and the checkerboard the brush-design window paints its backgrounds with.
#pragma once

#include "platform/core/MacTypes.h"

class canvas;
class cruiser;
class picture;
struct session_channel;
struct token_header;

constexpr short kFillToken = 48, kFill3Token = 115, kOpacityFillToken = 145;
#include "editing/fill/FillState.h"

constexpr SInt16 kFillWithPaper = kFillWithPaperColour;

extern double fill_opacity;  // 0..1

// What the command asks of the interface above it, installed at start-up; unset entries do
// nothing (no dialog: the command is cancelled).
struct FillCommandServices {
    // The dialog over target and totrect: true on OK with fill_with and fill_opacity set, false
    // on Cancel with both as they were.
    bool (*dialog)(picture* target, const Rect& area) = nullptr;
    UInt32 (*current_colour)() = nullptr;
    bool (*preserve_transparency)() = nullptr;
    void (*set_preserve_transparency)(bool on) = nullptr;
    void (*stop_alert)(short number) = nullptr;
    void (*menu_update)() = nullptr;
};
void install_fill_command_services(const FillCommandServices* services);  // null clears

// Whether a layer is plain pixels, as the area commands need it (not a reference layer).
bool is_ordinary_image_layer(const cruiser* layer);
// The picture an area command changes: the document, or its current layer, which is first made
// an ordinary image layer (asking when ask; committed says so). Null for a group or a refused
// commit. The answers are is_selection_effect's after the commit; rect is the effect rectangle in
// the target's coordinates.
struct AreaTarget {
    picture* target = nullptr;
    Rect rect{0, 0, 0, 0};
    bool rectangular = false, on_floater = false, on_mask = false, whole = false, committed = false;
};
bool area_command_target(canvas* doc, bool ask, AreaTarget& out);

// source -1: the dialog when interactive, else fill_with at fill_opacity unrecorded; a source
// of 0 or more fills with it this once (recorded when interactive). opacity is not read.
void do_fill(short source, double opacity, bool interactive);
// One fill of rect of picture with the current source at fill_opacity, saved for undo under
// token 48 and closed. With preview nothing is written: the fill state (colour, seed point,
// gradient fit) is set up for fill_preview_row. False when the fill routine failed.
bool fill_rect(picture* p, const Rect& rect, bool preview);
// count pixels of row y from column x of the picture being filled, as the fill would leave them:
// the source mixed over them at fill_opacity (the selection is the preview's business).
void fill_preview_row(UInt32* pixels, short x, short y, short count);

// The fill shown in the document itself while its dialog is open: the target's pixels over the
// area are kept, the fill is drawn into the target at each change, through the selection when
// masked, and the kept pixels go back at the end, so that the real fill and its undo start from
// the picture as it was. Start is false (and nothing shown) when the copy cannot be had.
bool fill_document_preview_start(picture* p, const Rect& area, bool masked);
void fill_document_preview_show();
void fill_document_preview_end();
bool fill_document_preview_on();

void fill_with_checkerboard(picture* p, short plane, UInt32 value_a, UInt32 value_b, short cell);

void rec_lv3_fill_with_opacity();
bool proc_fill(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_lumivar3_fill(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_lv3_fill_with_opacity(short mode, session_channel* c, token_header* h, char** text, bool alt);
// Registers the three script commands.
void install_fill_command();
