// The pigment tables of the outside paint framework: how much of the light each channel value
// absorbs, and the channel value a summed absorption leaves.
#pragma once

#include "platform/core/MacTypes.h"

namespace Zoziruva {

// Absorption of channel value v, in 1/256 units of optical density (natural log):
// round(256 * ln(255.5 / (v + 0.5))). White absorbs nothing; black absorbs the most.
inline constexpr int kAbsorptionTableLength = 256;
inline constexpr int kMaxAbsorption = 1597;

// Long enough for the strongest mix callers form: an absorption plus eight times another.
inline constexpr int kDensityTableLength = 9 * kMaxAbsorption + 1;

// Both tables stay valid for the whole run and are never written by callers.
short* getAbsorptionTable();
unsigned char* getDensityTable();

}  // namespace Zoziruva

namespace Zoziruva {

// Blends count wet pixels into the pixel row in place, for the canvas and for a layer. A wet
// pixel of 0 leaves its pixel alone; otherwise the paint's absorption adds to the pixel's, and
// where the wet paint borders dry paper (a neighbour without paint) its absorption is raised
// by amount (the wet fringe, 0 to 1), as paint darkens at the edge of a wash. The flag byte of
// the wet row is not read; the canvas keeps its top byte. On a layer the pixel is taken as it
// shows over white paper, and the result keeps the least cover that shows the same there.
void applyWetPaint(UInt32* pixels, const UInt32* wet, long count, float amount);
void applyWetPaintLayer(UInt32* pixels, const UInt32* wet, long count, float amount);

}  // namespace Zoziruva
