// The live preview of an effect dialog: one process-wide preview of an area of a picture (the
// document or one of its layers) in a rectangle of the dialog. The effect is handed the
// source pixels of the part of the area that shows, writes its result row by row into the work
// map, and the preview composes that with the rest of the document through the selection (or
// copies it, for mask and colour-mask previews) into the displayed map and draws it. A drag in
// the rectangle pans over the area, a dialog may let the user pick a colour from it, and an
// effect given as a row routine is rendered a strip at a time at the dialog's null events, so
// that a slow effect never holds the dialog up. Main thread only.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"
#include "platform/ui/Dialogs.h"

class picture;

// Starts the preview of area (picture coordinates) of p in previewRect of the dialog (local
// coordinates), the visible part centred. A null p leaves the preview off (grey) and answers
// true; false when the maps cannot be made (the preview is off then). A preview still on is
// ended first. With wholePicture, p is also the picture the whole-picture effects read.
bool preview_init(DialogRef dialog, picture* p, const Rect* area, const Rect* previewRect,
                  bool modmask, bool colorMask, bool wholePicture);
// Frees the maps and ends the preview; the picture that was previewed, or null.
picture* preview_term();
// Whether a preview is on.
bool preview_shown();

// The visible part of the area (picture coordinates) and the picture to compute it from: the
// whole picture's for whole (null when none was set), else the previewed one (null when off).
void preview_clip_rect(picture** p, Rect* rect, bool whole);
// Loads the work map with the source pixels of the visible part; its first pixel (null when
// off). Each row is preview_row_length() pixels long.
UInt32* preview_write_start();
// Pads one result row with white from written on; the row length.
short preview_write_next_scan(UInt32* row, short written);
// Pads the rows from next on (rows written so far) with white and builds the displayed map.
void preview_write_end(UInt32* next, short rows);
short preview_row_length();

// The whole area rendered as the preview's routines render its visible part, for the document
// to show: while a capture is on, the visible part is the whole area (rect) and the rows go into
// the capture's own map. False when the preview is off, shows a channel's or mask's values, or
// the map cannot be had. The end answers whether the routine wrote the map; out then holds the
// area's rows one after another.
bool preview_capture_begin(Rect* rect);
bool preview_capture_end(std::vector<UInt32>& out);
// Whether the routine running now renders for the document (a capture is on): a routine that
// keeps what it worked out for the next run (a normaliser, say) takes the dialog's own then.
bool preview_capturing();
// Told before a routine reads the picture for the preview (it asks for the visible part) and
// after a rendering of it has been drawn, so that a preview the document shows follows; null for
// none.
void preview_set_document_hooks(void (*before_read)(), void (*after_draw)());

// An effect's routine for one row of the visible part (row counts from its top): pixels hold
// the source on entry and the result on return, count of them.
typedef void (*PreviewRowProc)(void* context, const Rect& visible, short row, UInt32* pixels,
                               short count);
// The effect the preview renders by itself, strip by strip at the null events; null stops it.
// A fresh rendering starts.
void preview_set_effect(PreviewRowProc proc, void* context);
// Starts the effect's rendering afresh (after its parameters changed).
void preview_refresh();
// Whether rows of the current rendering are still to come.
bool preview_rendering();
// Renders up to most rows of the rendering and draws them; the rows rendered.
short preview_render_rows(short most);
// The idle step: renders rows for a short while (at least one) and draws them.
void preview_idle();

// Draws the displayed map into the dialog, or grey when the preview is off.
void draw_preview();
// Marks the preview's rectangle for redrawing.
void preview_inval();
// Sets the cursor for the mouse position: the hand over the preview (the dropper with the
// Command key when the dialog takes colours from it), else the arrow. Renders the next strip.
void preview_null_event(EventRecord* event);
// A click in the preview: the dropper's pick with the Command key when the dialog takes
// colours from it, else a pan that follows the mouse until the release. True when the click
// was the preview's.
bool preview_click(EventRecord* event);
void preview_mouse_down(EventRecord* event);
// One step of a pan: the mouse moved by (dh, dv); the displayed map shows the document there
// (the effect is rendered again once the pan ends).
void preview_pan(short dh, short dv);
// The displayed pixel under a dialog point; false, pixel untouched, outside the preview.
bool preview_get_pixel(Point where, UInt32* pixel);
void preview_mask_component(short component);

// The dialog takes colours from the preview: picked is told each colour (0x00RRGGBB) a
// Command-click picks. Null stops it. Cleared by preview_init.
void preview_set_dropper(void (*picked)(void* context, UInt32 colour), void* context);
extern bool preview_gets_dropper;

// What the preview shows, for the dialogs and their tests.
struct PreviewState {
    Rect rect{0, 0, 0, 0};  // in the dialog
    Rect area{0, 0, 0, 0};  // of the picture
    short xoff = 0, yoff = 0;
    short rows = 0, columns = 0;
    const UInt32* shown = nullptr;  // rows × columns
    const UInt32* work = nullptr;
};
PreviewState preview_state();

// Cursors the preview sets.
enum : short { kPreviewDropperCursor = 204, kPreviewHandCursor = 205, kPreviewArrowCursor = -1 };
