// The pigment tables of the outside paint framework: how much of the light each channel value
// absorbs, and the channel value a summed absorption leaves.
#pragma once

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
