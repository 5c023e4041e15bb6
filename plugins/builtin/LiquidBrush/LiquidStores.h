// The liquid brushes' stores, which move the pixels already in the layer rather than lay paint:
// each dab works out for every covered pixel a place to sample the layer, reads it there with the
// host's cubic read into the engine's brush buffer, and only then writes the buffer back, so a
// dab always samples the layer as it was before it. The brushes whose reach follows the grain
// setting (the liquid smear and the pinch's drag) also scale it by the current paper's grain
// under each pixel, read through the host's material suite.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"
#include "brushes/engine/BrushStateRec.h"
#include "plugins/builtin/brushframe/BrushFrame.h"
#include "plugins/builtin/brushframe/StoreFrame.h"

namespace liquid_brush {

// The eleven brushes, numbered as they register and as stored variants name them.
enum kind {
    kBulge = 1, kDeepWell, kDiffuseMotion, kDiffusePull, kHorizontalCrease, kLeftTwirl, kLiquid, kPinch,
    kRightTwirl, kSimpleDiffuse, kVerticalCrease
};
constexpr int kBrushCount = 11;

// The eleven in registration order, each locked by installing its store; unlock frees nothing.
extern const builtin_brush_frame::brush_kind kLiquidKind;

// The store procedure of a brush number, null outside 1 to 11.
BrushStoreProc store_of(int number);

// a moved towards b by t / 65536 in each colour channel, rounded to the nearest with halves
// going down; the mask byte is 0.
UInt32 mix_toward(UInt32 a, UInt32 b, UInt16 t);

}  // namespace liquid_brush
