// Graphic Print, the glow plug-in's store: the pixels under the dab are replaced, by coverage and
// opacity, with a softened copy of themselves whose contrast an S-shaped transfer table raises.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"
#include "brushes/engine/BrushStateRec.h"
#include "plugins/builtin/brushframe/StoreFrame.h"

namespace glow_brush {

void graphic_print_store(pen_header* pen, Point where, SInt32* fixed, picture* pic, BrushStateRec* state);

// The store's lock and unlock: its row buffers and its red, green and blue tables.
AIErr lock_graphic_print();
AIErr unlock_graphic_print();

// The transfer table, worked as the print has always worked it in single precision.
void fill_contrast_table(UInt8 table[256]);

}  // namespace glow_brush
