// Interface pictures made from a document: a layer's pixels or its transparency, the clone
// source's pixels, the paper grain tinted between two colours or as its own values.
#pragma once

#include "palettes/classic/InterfacePictures.h"

class picture;

// A picture of the layer's bounds size, row by row from its colour plane in the layer's own
// coordinates (bounds less its origin); null for no layer or when it cannot be made.
pic_handle buffer_to_pic(const picture* layer);
// The same size in the 8-bit form: the transparency byte of each pixel.
pic_handle mask_to_pic8(const picture* layer);
// The current clone source's pixels as buffer_to_pic reads them; null without one.
pic_handle current_pattern_to_pic();

// The paper grain the interface pictures read, installed above the palettes: its size and one
// row of its values. Unset or empty: no grain.
struct InterfaceGrain {
    short (*rows)() = nullptr;
    short (*columns)() = nullptr;
    void (*row)(short row, short count, UInt8* out) = nullptr;
};
void install_interface_grain(const InterfaceGrain* grain);
// A picture of the grain's size, each pixel colour0 mixed toward colour1 by its grain value
// (transparency byte clear); null without a grain.
pic_handle current_texture_to_pic(UInt32 colour0, UInt32 colour1);
// The grain values themselves, 8-bit.
pic_handle current_texture_to_pic8();
