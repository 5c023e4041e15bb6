// Brush expressions: how each brush parameter follows pressure, velocity, direction and the
// other pen sources.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

// The expression sources a brush control may follow; other stored values stand for None.
typedef SInt8 BrushAnimators;
enum : SInt8 {
    kAnimatorNone = 1,
    kAnimatorVelocity = 2,
    kAnimatorAngle = 3,
    kAnimatorPressure = 4,
    kAnimatorWheel = 5,
    kAnimatorTilt = 6,
    kAnimatorBearing = 7,
    kAnimatorRotation = 8,
    kAnimatorClone = 9,
    kAnimatorRandom = 10,
    kAnimatorSequential = 11,
};

// How a direction is read: projected on the control's direction angle, or as an angle over a
// half or a full turn (3: bearing and rotation also relative to the view rotation).
typedef SInt16 BrushAngleTreatment;
enum : SInt16 {
    kTreatProjection = 0,
    kTreatHalfTurn = 1,
    kTreatFullTurn = 2,
    kTreatFullTurnOnView = 3,
};

// The control being evaluated.
typedef SInt16 BrushController;
enum : SInt16 {
    kControlSize = 2,
    kControlAngle = 3,
    kControlJitter = 6,
    kControlOpacity = 7,
    kControlGrain = 8,
    kControlGradation = 9,
    kControlBleed = 10,
    kControlResaturation = 11,
    kControlDepth = 12,
    kControlRank1 = 13,
};

// The invert switches of the controls in behavior-flags.
enum : UInt32 {
    kInvertSize = 0x8,
    kInvertJitter = 0x80,
    kInvertOpacity = 0x100,
    kInvertGrain = 0x200,
    kInvertGradation = 0x400,
    kInvertAngle = 0x800,
    kInvertResaturation = 0x1000,
    kInvertBleed = 0x2000,
    kInvertDepth = 0x10000,
    kInvertRank1 = 0x20000,
};

// The smoothed velocity value, 16.16; 1.0 at every stroke's first point.
extern SInt32 last_velocity;

// The control's fraction 0..0x10000 for the point, read from a source that follows the pen.
SInt32 animation_fraction_of_source(BrushAnimators source, bool invert, float direction,
                                    BrushAngleTreatment treatment, BrushTrackingState* state,
                                    BrushController controller);
// The control's fraction 0..0x10000 for the point. A control that follows nothing is whole on
// every dab, which is answered here without a call.
inline SInt32 get_animation_fraction(BrushAnimators source, bool invert, float direction,
                                     BrushAngleTreatment treatment, BrushTrackingState* state,
                                     BrushController controller) {
    if (source == kAnimatorNone) return invert ? 0 : 0x10000;
    return animation_fraction_of_source(source, invert, direction, treatment, state, controller);
}
// Restarts the smoothed velocity at a stroke's first point.
void animation_start();
// The depth expression's factor at a point, 16.16 (1.0 = full depth).
SInt32 evaluate_depth_expression(BrushTrackingState* state);

// The image hose's values of one dab.
struct ImageHoseRecord {
    SInt32 rank1, rank2, rank3;  // fractions below 1.0, or kSequentialRank
    UInt16 angle;                // fraction of a turn
    SInt32 size;                 // 16.16 scale of the nozzle item
    Rect changed;
    StructuredCloneParams* clone;
};
constexpr SInt32 kSequentialRank = SInt32(0x80000000u);

// The nozzle angle as a 16-bit fraction of a turn.
UInt16 compute_animation_angle(BrushTrackingState* state);
// False when the dab is not to be placed (a direction-driven rank before the pen moved).
bool compute_image_hose_animators(BrushTrackingState* state, ImageHoseRecord* record);
