// The pixel coding of transparency layers: the top byte holds the transparency t and the colour
// bytes hold the colour as it shows over white, so that painting can move both together.
#pragma once

#include "platform/core/MacTypes.h"

// Splits a pixel into its transparency and its colour over white; true when t is not 0.
bool trans_mask_decode(UInt32 pixel, short& t, short& r, short& g, short& b);
// Decodes a pixel about to be painted with an 8-bit amount and gives the transparency it will
// have; false, with the outputs unset, when the amount is 0.
bool trans_mask_load(UInt32 pixel, int amount, short& t, short& r, short& g, short& b);
// The pixel of a transparency and a visible colour.
UInt32 trans_mask_encode(int t, int r, int g, int b);
// Encodes a transparency and colour into the pixel.
void trans_mask_store(UInt32* pixel, int t, int r, int g, int b);
