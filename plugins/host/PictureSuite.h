// The host's raster suite: the current document, window and layer, the planes of a picture
// read and written by rows, columns, tiles and pixels, the composite below a dynamic layer, a
// temporary plane, paint undo, and the view's coordinate conversions.
#pragma once

#include "plugins/host/PluginInterface.h"

// The suite, built on first use (35 calls in slot order); null when memory is short.
const ZVTPictureSuite* zvtPictureInit();

AIErr zvtGetCompositeRow(void* layer, int16_t row, int16_t column, int16_t count, uint32_t* buffer);
AIErr zvtGetPictureRow(void* picture, ZVTPlaneType plane, int16_t row, int16_t column, int16_t count,
                       uint32_t* buffer);

// The paint-undo flag that zvtStartPaintUndo sets (the stroke's undo switch).
bool picture_suite_paint_undo();
