// Drawing a document into its window: the view image band by band through one process-wide
// span buffer, with impasto shading, tracing paper, grids and the colour transform, copied into
// the window's port; then the tool's overlay and the guides.
#pragma once

#include "document/canvas/Canvas.h"
#include "platform/qd/QDPorts.h"

extern SInt32 span_buffer_size;  // pixels, once allocated
extern UInt32* span_buffer;
extern PixMapHandle span_pixmap;
// The visible region of the window being drawn (null: no limit).
extern RgnHandle pVisRgn;

constexpr SInt32 kSpanBufferPixels = 0x40000;

// Through the document's edit area; false without one. The brush engine repaints through the
// first.
bool Lumivar_draw_picture(canvas* c, Rect* picture_rect, RgnHandle update_region);
bool draw_picture(canvas* c, Rect* picture_rect, RgnHandle update_region);
// How many rows of layers, and of the picture under them, the display has drawn in its one-pass
// blocks so far.
long display_rows_in_passes();
// picture_rect null: the whole picture. True when user input interrupted the drawing; what was
// not drawn is then in update_region.
bool draw_picture(const LmvrEditArea& area, Rect* picture_rect, RgnHandle update_region);

// Adds the visible part of the window rectangle r to update (what an interrupted drawing missed).
void add_missed_rect(RgnHandle update, const Rect& r);

// The tool's overlay, unless the document's ghost information disables it.
void draw_ghosts(canvas* c);
void create_ghost_info(canvas* c);
void destroy_ghost_info(canvas* c);
